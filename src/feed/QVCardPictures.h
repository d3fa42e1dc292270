#pragma once
// The post's own pictures inside a vote or an activity card: a picture card (paged, with dots)
// as wide as the card and 9/16 of that high, 6 points below the texts and 6 above what follows.
// Main thread only, except the heights.

#include <memory>

#include "ui/CGGeometry.h"

namespace quelto {

class QVImageCard;
class QVPublishAtom;
class UIView;

class QVCardPictures {
public:
    static constexpr double kRowPadding = 12;

    static bool hasPictures(const QVPublishAtom& post);
    // The picture's height in a card `width` wide, without the padding.
    static double pictureHeight(double width) { return width * 9 / 16; }
    // The row's height with its padding; 0 for a post without pictures.
    static double rowHeight(const QVPublishAtom& post, double width);
    // Makes a picture card of `frame` in `parent`, showing the post's pictures.
    static std::shared_ptr<QVImageCard> insert(CGRect frame, const std::shared_ptr<QVPublishAtom>& post,
                                          UIView& parent);
    // Shows the post's pictures at `frame` in `card`, kept when it is of that size, else in a
    // new one made in its place.
    static void show(std::shared_ptr<QVImageCard>& card, CGRect frame,
                     const std::shared_ptr<QVPublishAtom>& post, UIView& parent);
};

}  // namespace quelto
