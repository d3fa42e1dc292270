/*
 * Decides from the post alone whether a card has a picture row and how high it is, and keeps or
 * replaces the picture view as posts change.
 */
#include "feed/QVCardPictures.h"

#include "feed/QVImageCard.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

bool QVCardPictures::hasPictures(const QVPublishAtom& post) {
    return !post.getMultiImagesAtom().empty();
}

double QVCardPictures::rowHeight(const QVPublishAtom& post, double width) {
    // A card 320 wide gives 320 * 9 / 16 = 180, so the row takes 192 with its padding.
    return hasPictures(post) ? pictureHeight(width) + kRowPadding : 0;
}

std::shared_ptr<QVImageCard> QVCardPictures::insert(CGRect frame,
                                                   const std::shared_ptr<QVPublishAtom>& post,
                                                   UIView& parent) {
    auto pictures = std::make_shared<QVImageCard>(frame);
    parent.addSubview(pictures);
    pictures->update(post);
    return pictures;
}

void QVCardPictures::show(std::shared_ptr<QVImageCard>& card, CGRect frame,
                          const std::shared_ptr<QVPublishAtom>& post, UIView& parent) {
    // Only the size is compared, so a card that merely moved is repositioned and kept.
    if (card && card->frame().size == frame.size) {
        card->setFrame(frame);
        card->update(post);
        return;
    }
    if (card) {
        card->removeFromSuperview();
    }
    card = insert(frame, post, parent);
}

}  // namespace quelto
