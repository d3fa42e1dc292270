/*
 * Lays out a picture and the caption under it once, in the constructor, from the frame passed in.
 */
#include "shell/FeaturesIntroduceView.h"

namespace quelto {

FeaturesIntroduceView::FeaturesIntroduceView(CGRect frame) : UIView(frame) {
    const double width = frame.size.width;
    // Picture and caption are centred as one block: a 1080 by 1200 frame gives a 718 by 654
    // picture at (181, 183), and the caption ends 183 above the bottom.
    const double pictureWidth = width * 718 / 1080;
    const double pictureHeight = pictureWidth * 654 / 718;
    introduceImageView_ = std::make_shared<UIImageView>(
        CGRectMake((width - pictureWidth) / 2, (frame.size.height - kCaptionHeight - pictureHeight) / 2,
                   pictureWidth, pictureHeight));
    addSubview(introduceImageView_);
    introduceLabel_ = std::make_shared<UILabel>(
        CGRectMake(0, CGRectGetMaxY(introduceImageView_->frame()), width, kCaptionHeight));
    introduceLabel_->setTextAlignment(NSTextAlignment::Center);
    introduceLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    introduceLabel_->setNumberOfLines(0);
    addSubview(introduceLabel_);
}

}  // namespace quelto
