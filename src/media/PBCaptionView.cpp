#include "media/PBCaptionView.h"

#include "media/PBPhoto.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {
constexpr double kHeight = 44;
constexpr double kMargin = 10;
}  // namespace

PBCaptionView::PBCaptionView(std::shared_ptr<PBPhoto> photo)
    : UIView(CGRectMake(0, 0, UIScreen::mainScreen().bounds().size.width, kHeight)),
      photo_(std::move(photo)),
      label_(std::make_shared<UILabel>(CGRectMake(kMargin, 0, frame().size.width - 2 * kMargin, kHeight))) {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    label_->setTextColor(UIColor::whiteColor());
    label_->setFont(UIFont::systemFontOfSize(17));
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setText(photo_ ? photo_->caption() : std::string{});
    addSubview(label_);
}

}  // namespace quelto
