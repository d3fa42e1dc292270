/*
 * Creates the dot's view when it is first shown and drops it when hidden, so the pointer itself
 * records whether there is a dot. A changed colour or frame is lost with the view, and the next
 * dot starts from the defaults.
 */
#include "BaseUI-Kit/QVRedPointBtn.h"

#include "core/QVUtils.h"

namespace quelto {

void QVRedPointBtn::showRedImageView(bool show) {
    if (!show) {
        if (redPointImageView_) {
            redPointImageView_->removeFromSuperview();
            redPointImageView_.reset();
        }
        return;
    }
    // In a button 100 pt wide the dot spans 84 to 90.
    const CGRect dot = CGRectMake(frame().size.width - 16, 10, 6, 6);
    if (redPointImageView_) {
        // Showing the dot again returns it to the default place for the button's present width.
        redPointImageView_->setFrame(dot);
        return;
    }
    redPointImageView_ = std::make_shared<UIImageView>(dot);
    redPointImageView_->setBackgroundColor(UIColor::fromRGB(241, 122, 93));
    redPointImageView_->layer().cornerRadius = dot.size.width / 2;
    redPointImageView_->setClipsToBounds(true);
    QVUtils::markRedPoint(*redPointImageView_, currentTitle());
    addSubview(redPointImageView_);
}

void QVRedPointBtn::changeRedImageViewFrame(CGRect frame) {
    if (redPointImageView_) {
        redPointImageView_->setFrame(frame);
        redPointImageView_->layer().cornerRadius = frame.size.width / 2;
    }
}

void QVRedPointBtn::changeImageViewColor(const UIColor& color) {
    if (redPointImageView_) {
        redPointImageView_->setBackgroundColor(color);
    }
}

}  // namespace quelto
