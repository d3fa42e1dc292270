#pragma once
// A table's header that stretches: a background picture behind one content view, of a fixed
// size. Told each content offset of its table, it lets the background grow over the gap that
// pulling the table down opens above it, so the header never comes loose from the top. The
// content stays where it is. Main thread only.

#include <memory>

#include "ui/UIImageView.h"
#include "ui/UIView.h"

namespace quelto {

class UIImage;

class StretchyHeaderView : public UIView {
public:
    StretchyHeaderView(CGSize size, std::shared_ptr<UIImage> background, std::shared_ptr<UIView> content);

    // The table's content offset; a negative y is the distance it is pulled down.
    void scrollViewDidScroll(CGPoint contentOffset);

    UIImageView* backgroundView() const { return backgroundView_.get(); }
    UIView* contentView() const { return contentView_.get(); }

private:
    CGSize size_;
    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIView> contentView_;
};

}  // namespace quelto
