/*
 * Measures an activity's text, sizes the section to it and sends taps on the text to
 * QVLinkActions. The constructor sets up the label once; update() can then be called again for a
 * new text, position or width, and gives back the height the caller needs to place what follows.
 * The label reports links, phone numbers and long presses to this view as its delegate.
 */
#include "activities/ActivityDescriptionView.h"

#include "BaseUI-Kit/QVLinkActions.h"
#include "activities/ActivityDetailStyle.h"
#include "core/QVUtils.h"
#include "ui/AttributedLabel.h"
#include "ui/NSDataDetector.h"
#include "ui/UIPasteboard.h"

namespace quelto {

namespace {

// One font for the label and for the measured text, so that the two cannot drift apart.
const UIFont& activityDescriptionFont() {
    static const UIFont font = UIFont::systemFontOfSize(15);
    return font;
}

}  // namespace

ActivityDescriptionView::ActivityDescriptionView() {
    setBackgroundColor(UIColor::whiteColor());
    descriptionLable_ = std::make_shared<AttributedLabel>();
    descriptionLable_->setFont(activityDescriptionFont());
    descriptionLable_->setTextColor(ActivityDetailStyle::kTextColor);
    // Zero means no line limit; the label wraps over as many lines as the text needs.
    descriptionLable_->setNumberOfLines(0);
    descriptionLable_->setEnabledTextCheckingTypes(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber);
    descriptionLable_->setLinkAttributes(QVUtils::getLableLinkAttributes());
    descriptionLable_->setActiveLinkAttributes(QVUtils::getLableActiveLinkAttributes());
    descriptionLable_->setDelegate(this);
    addSubview(descriptionLable_);
}

double ActivityDescriptionView::update(const std::string& text, double y, double width) {
    TextAttributes style;
    style.font = activityDescriptionFont();
    style.foregroundColor = ActivityDetailStyle::kTextColor;
    // The string that is measured is also the one shown, so the computed height fits what is
    // drawn.
    const NSAttributedString shown(text, style);
    const CGSize size =
        AttributedLabel::sizeThatFitsAttributedString(shown, CGSizeMake(width - 2 * kMargin, CGFLOAT_MAX), 0);
    // At width 320 the text wraps within 320 - 16 = 304. If it is 40 high, the label sits at (8,
    // 8) and the section is 40 + 16 = 56 high.
    const double height = size.height + 2 * kMargin;
    setFrame(CGRectMake(0, y, width, height));
    descriptionLable_->setFrame(CGRectMake(kMargin, kMargin, size.width, size.height));
    descriptionLable_->setAttributedText(shown);
    return height;
}

void ActivityDescriptionView::copyLableAction() {
    UIPasteboard::generalPasteboard().setString(descriptionLable_->text());
}

void ActivityDescriptionView::attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/, const std::string& url) {
    QVLinkActions::openLink(url);
}

void ActivityDescriptionView::attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* /*label*/,
                                                                          const std::string& phoneNumber) {
    QVLinkActions::callNumber(phoneNumber);
}

void ActivityDescriptionView::attributedLabelDidLongPressAtPoint(AttributedLabel* label, CGPoint /*point*/) {
    if (!label) {
        return;
    }
    // The menu outlives a page that leaves the screen while it shows.
    QVLinkActions::showCopyMenu(*label, [weak = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<ActivityDescriptionView>(weak.lock())) {
            self->copyLableAction();
        }
    });
}

}  // namespace quelto
