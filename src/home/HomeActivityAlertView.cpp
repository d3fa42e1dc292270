/*
 * Builds a card once from a header with two inline icons, an activity view and a pale band at the
 * foot. The constructor does all the layout from the frame it is given; afterwards setPublicAtom
 * just hands new data to the inner view. Taps there come back through a handler to
 * showActivityDetail.
 */
#include "home/HomeActivityAlertView.h"

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeCardColors.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kAlertBandHeight = 16;
constexpr double kFireHeight = 24;

NSAttributedString attachmentOf(const std::shared_ptr<UIImage>& image, CGRect bounds) {
    auto attachment = std::make_shared<NSTextAttachment>();
    // The image is scaled to the same size as the attachment's bounds, so it is not stretched
    // again when drawn.
    attachment->image = QVUtils::resizeImage(image, bounds.size);
    attachment->bounds = bounds;
    return NSAttributedString::attributedStringWithAttachment(attachment);
}

// The clock as high as a line of the font, standing on its descender, then the fire, then the title.
NSAttributedString alertHeaderText(const UIFont& font) {
    TextAttributes style;
    style.font = font;
    style.foregroundColor = HomeCardColors::kDarkGrey;
    const double line = font.lineHeight();
    NSAttributedString text =
        attachmentOf(UIImage::imageNamed("home_countdown"), CGRectMake(0, font.descender(), line, line));
    text.appendAttributedString(NSAttributedString("  ", style));
    const std::shared_ptr<UIImage> fire = UIImage::imageNamed("home_fire");
    const CGSize fireSize = fire ? fire->size() : CGSizeMake(kFireHeight, kFireHeight);
    // The width follows the image's proportions at the fixed height: 40 by 60 gives 40 * 24 / 60 =
    // 16. A missing image counts as 24 by 24, and a height of 0 falls back to 24 instead of
    // dividing by zero.
    const double fireWidth = fireSize.height > 0 ? fireSize.width * kFireHeight / fireSize.height : kFireHeight;
    text.appendAttributedString(attachmentOf(fire, CGRectMake(0, -8, fireWidth, kFireHeight)));
    text.appendAttributedString(NSAttributedString("  " + NSLocalizedString("HOME_PAGE_ALERT_WILL_START"), style));
    return text;
}

}  // namespace

HomeActivityAlertView::HomeActivityAlertView(CGRect frame) : HomeAreaCard(frame) {
    setupUI();
}

void HomeActivityAlertView::setupUI() {
    const CGSize size = bounds().size;
    headerLable_ = insertHeaderTitle("");
    const UIFont font = UIFont::systemFontOfSize(14);
    headerLable_->setFont(font);
    headerLable_->setAttributedText(alertHeaderText(font));
    insertMoreButton();

    // The view fills what header and foot band leave. At the card's 176 the band starts at 160, so
    // the view is 160 less kHeaderHeight high.
    alertView_ = std::make_shared<ActivityAlertAtomView>(
        CGRectMake(0, kHeaderHeight, size.width, size.height - kHeaderHeight - kAlertBandHeight));
    // The handler holds a bare `this`, so the inner view must not be tapped after the card is
    // gone.
    alertView_->setShowActivityDetailHandle(
        [this](const std::shared_ptr<QVPublishAtom>& atom) { showActivityDetail(atom); });
    addSubview(alertView_);
    QVUtils::insertSPLine(CGRectMake(0, size.height - kAlertBandHeight, size.width, kAlertBandHeight),
                          HomeCardColors::kPaleGrey, this);
}

void HomeActivityAlertView::setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    alertView_->setPublicAtom(atom);
}

}  // namespace quelto
