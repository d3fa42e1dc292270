/*
 * Builds the reply strip once, in its constructor, from the size it is given: a full-width label
 * first, then the close button on top of it. A tap on the button goes to closeAction, which leaves
 * the removal to the handle set by the host.
 */
#include "feed/QVReplayAccessoryView.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kReplyCloseSide = 20;
constexpr double kReplyCloseRightInset = 25;

}  // namespace

QVReplayAccessoryView::QVReplayAccessoryView(CGRect frame) : QVBaseAccessoryView(frame, typeid(QVReplayAccessoryView)) {
    setupUI();
}

void QVReplayAccessoryView::setupUI() {
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    setBackgroundColor(QVColors::kAppGreen);
    textLable_ = QVUtils::insertLabel(CGRectMake(0, 0, width, height), "", this);
    textLable_->setTextColor(UIColor::whiteColor());
    textLable_->setFont(UIFont::systemFontOfSize(10));
    // The inset runs from the strip's right edge to the button's left edge: in a strip 320 wide
    // and 30 high the button sits at x 295, y 5, leaving 5 pt free on its right.
    closeButton_ = QVUtils::insertBgImgBtn(CGRectMake(width - kReplyCloseRightInset, (height - kReplyCloseSide) / 2,
                                                      kReplyCloseSide, kReplyCloseSide),
                                           nullptr, this);
    closeButton_->setUniqueImage(UIImage::imageNamed("del_icon_default.png"));
    closeButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_CLOSE"));
    closeButton_->addTarget(this, &QVReplayAccessoryView::closeAction, UIControlEventTouchUpInside);
}

void QVReplayAccessoryView::closeAction() {
    // Without a handle the tap does nothing; the strip never takes itself off the screen.
    if (subViewRemovedHandle()) {
        subViewRemovedHandle()();
    }
}

}  // namespace quelto
