/*
 * Draws a photo's caption as white centred text on a half-transparent black bar, and measures how
 * tall the bar must be for that text at a given width.
 */
#include "media/PBCaptionView.h"

#include "media/PBPhoto.h"
#include "ui/NSStringDrawing.h"

namespace quelto {

namespace {
constexpr double kCaptionBarHeight = 44;
constexpr double kCaptionMargin = 10;
}  // namespace

// A caption bar is 320 wide until the browser frames it under its page.
PBCaptionView::PBCaptionView(std::shared_ptr<PBPhoto> photo)
    : UIView(CGRectMake(0, 0, 320, kCaptionBarHeight)),
      photo_(std::move(photo)),
      label_(std::make_shared<UILabel>(
          CGRectMake(kCaptionMargin, 0, frame().size.width - 2 * kCaptionMargin, kCaptionBarHeight))) {
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    label_->setTextColor(UIColor::whiteColor());
    label_->setFont(UIFont::systemFontOfSize(17));
    label_->setTextAlignment(NSTextAlignment::Center);
    // Zero means no line limit, so the text may wrap and sizeThatFits takes its measuring branch.
    label_->setNumberOfLines(0);
    // An empty caption keeps one line's height.
    label_->setText(photo_ && !photo_->caption().empty() ? photo_->caption() : std::string(" "));
    addSubview(label_);
}

void PBCaptionView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    label_->setFrame(CGRectMake(kCaptionMargin, 0, size.width - 2 * kCaptionMargin, size.height));
}

// Keeps the given width and wraps the text at the same width that layoutSubviews gives the label,
// so the measured lines match the drawn ones. At 320 the text gets 320 - 2 * 10 = 300; if it
// measures 40 high, the result is 40 + 20 = 60.
CGSize PBCaptionView::sizeThatFits(CGSize size) const {
    double textHeight = 0;
    if (label_->numberOfLines() > 0) {
        textHeight = label_->font().lineHeight() * label_->numberOfLines();
    } else {
        textHeight = NSStringDrawing::boundingRectWithSize(label_->text(), CGSizeMake(size.width - 2 * kCaptionMargin, 9999),
                                                           label_->font(), {})
                         .size.height;
    }
    return CGSizeMake(size.width, textHeight + 2 * kCaptionMargin);
}

}  // namespace quelto
