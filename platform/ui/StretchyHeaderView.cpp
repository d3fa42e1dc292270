/*
 * Keeps the header's size fixed and changes only the background's frame as the table scrolls. The
 * background is added first, so the content lies over it.
 */
#include "ui/StretchyHeaderView.h"

#include <algorithm>

#include "ui/UIImage.h"

namespace quelto {

StretchyHeaderView::StretchyHeaderView(CGSize size, std::shared_ptr<UIImage> background,
                                       std::shared_ptr<UIView> content)
    : UIView(CGRectMake(0, 0, size.width, size.height)),
      size_(size),
      backgroundView_(std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height))),
      contentView_(std::move(content)) {
    backgroundView_->setImage(std::move(background));
    backgroundView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    backgroundView_->setClipsToBounds(true);
    addSubview(backgroundView_);
    if (contentView_) {
        contentView_->setFrame(CGRectMake(0, 0, size.width, size.height));
        addSubview(contentView_);
    }
}

void StretchyHeaderView::scrollViewDidScroll(CGPoint contentOffset) {
    const double pulled = std::max(0.0, -contentOffset.y);
    // With a height of 200 and an offset of -30, the frame starts at -30 and is 230 high, so its
    // bottom edge stays at 200.
    backgroundView_->setFrame(CGRectMake(0, -pulled, size_.width, size_.height + pulled));
}

}  // namespace quelto
