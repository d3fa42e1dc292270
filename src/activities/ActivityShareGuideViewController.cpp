/*
 * Builds a centred panel over a dimmed backdrop, with a headline, the activity's title, a hint and
 * three buttons. The opener sets the atom, the kind and the handles; the atom and kind must be set
 * before the view loads, because viewDidLoad reads them once. The handles are read at each press,
 * when the three actions pass their own handle to run.
 */
#include "activities/ActivityShareGuideViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityDetailStyle.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

// The panel as the popup lays it out.
constexpr double kShareGuidePanelWidth = 280;
constexpr double kShareGuidePanelHeight = 300;
constexpr double kShareGuidePanelInset = 20;
constexpr double kShareGuideCloseSide = 32;
constexpr double kShareGuideButtonInset = 30;
constexpr double kShareGuideButtonHeight = 40;
// Tops are measured inside the panel. The invite button ends at 186 + 40 = 226, 12 above the share
// button, which ends at 278 and leaves 22 of the 300 free.
constexpr double kShareGuideInviteTop = 186;
constexpr double kShareGuideShareTop = 238;

}  // namespace

void ActivityShareGuideViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // Has to come first, as the lines below work on the views it creates.
    buildViews();
    // The root view is clear so that the dimming comes from backgroundView_ alone and the opener's
    // screen shows through.
    view()->setBackgroundColor(UIColor::clearColor());
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    backgroundView_->setFrame(CGRectMake(0, 0, screen.width, screen.height));
    const CGSize panel = containView_->frame().size;
    // Centres the panel. On a 320 by 568 screen the 280 by 300 panel gets x = 20 and y = 134.
    containView_->setFrame(
        CGRectMake((screen.width - panel.width) / 2, (screen.height - panel.height) / 2, panel.width, panel.height));
    containView_->layer().cornerRadius = 5;
    containView_->setClipsToBounds(true);
    for (QVBtn* button : {inviteBtn_.get(), shareBtn_.get()}) {
        button->layer().cornerRadius = 5;
        button->setClipsToBounds(true);
        button->setBackgroundColor(Style::kOrange);
    }
    inviteBtn_->setUniqueText(NSLocalizedString("PUBLISH_ACTIVITY_SUCCEED_INVITE"));
    shareBtn_->setUniqueText(NSLocalizedString("PUBLISH_ACTIVITY_SUCCEED_SHARE"));
    activitySucceedTipLabel_->setTextColor(Style::kOrange);
    // A missing atom or an absent title leaves the line empty.
    activityTitleLabel_->setText(atom_ ? atom_->title.value_or("") : "");
    // Any kind other than these two sets neither the headline nor the hint.
    if (activityShareGuideType_ == kAfterEnrolling) {
        activitySucceedTipLabel_->setText(NSLocalizedString("ENROLL_ACTIVITY_SUCCEED_TIP"));
        activityTipLabel_->setText(NSLocalizedString("ENROLL_ACTIVITY_SUCCEED_DETAIL_TIP"));
    } else if (activityShareGuideType_ == kAfterPublishing) {
        activitySucceedTipLabel_->setText(NSLocalizedString("PUBLISH_ACTIVITY_SUCCEED_TIP"));
        activityTipLabel_->setText(NSLocalizedString("PUBLISH_ACTIVITY_SUCCEED_DETAIL_TIP"));
    }
    // A popup over the screen it follows, which keeps its own name: read as an alert, by its news.
    view()->setAccessibilityViewIsModal(true);
    // Must follow the choice of texts above, since it copies the headline as it stands now.
    view()->setAccessibilityLabel(activitySucceedTipLabel_->text());
}

void ActivityShareGuideViewController::buildViews() {
    // Inserted before the panel, so the panel lies on top of it. The frame is provisional:
    // viewDidLoad stretches it to the screen.
    backgroundView_ = QVUtils::insertView(view()->bounds(), view());
    backgroundView_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    containView_ = QVUtils::insertView(CGRectMake(0, 0, kShareGuidePanelWidth, kShareGuidePanelHeight), view());
    containView_->setBackgroundColor(UIColor::whiteColor());
    // x = 280 - 32 - 8 = 240, which keeps the button 8 from the right edge as well as from the
    // top. Its title is empty, hence the spoken label below.
    closeBtn_ = QVUtils::insertTextBtn(CGRectMake(kShareGuidePanelWidth - kShareGuideCloseSide - 8, 8, kShareGuideCloseSide, kShareGuideCloseSide), "",
                                       containView_.get());
    closeBtn_->setUniqueImage(Style::picture("activity_share_guide_close", CGSizeMake(24, 24)));
    closeBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_CLOSE"));
    closeBtn_->addTarget(this, &ActivityShareGuideViewController::closeAction, UIControlEventTouchUpInside);
    const double textWidth = kShareGuidePanelWidth - 2 * kShareGuidePanelInset;
    // Places one wrapping label across 280 - 2 * 20 = 240. The heights are fixed, not measured:
    // the three labels end at 68, 120 and 172, so a taller one would run into its neighbour or the
    // invite button at 186.
    const auto centred = [this, textWidth](double y, double height, const UIFont& font, const UIColor& colour) {
        auto label = Style::label(CGRectMake(kShareGuidePanelInset, y, textWidth, height), font, colour, containView_.get());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setNumberOfLines(0);
        return label;
    };
    activitySucceedTipLabel_ = centred(40, 28, UIFont::boldSystemFontOfSize(20), Style::kTextColor);
    activityTitleLabel_ = centred(76, 44, UIFont::systemFontOfSize(16), Style::kTextColor);
    activityTipLabel_ = centred(124, 48, UIFont::systemFontOfSize(14), Style::kDarkGrey);
    inviteBtn_ = actionButton(kShareGuideInviteTop, "PUBLISH_ACTIVITY_SUCCEED_INVITE");
    inviteBtn_->addTarget(this, &ActivityShareGuideViewController::inviteAction, UIControlEventTouchUpInside);
    shareBtn_ = actionButton(kShareGuideShareTop, "PUBLISH_ACTIVITY_SUCCEED_SHARE");
    shareBtn_->addTarget(this, &ActivityShareGuideViewController::shareAction, UIControlEventTouchUpInside);
}

std::shared_ptr<QVBtn> ActivityShareGuideViewController::actionButton(double y, const char* titleKey) {
    auto button = QVUtils::insertTextBtn(CGRectMake(kShareGuideButtonInset, y, kShareGuidePanelWidth - 2 * kShareGuideButtonInset, kShareGuideButtonHeight),
                                         NSLocalizedString(titleKey), containView_.get());
    button->setUniqueTextColor(UIColor::whiteColor());
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    return button;
}

// A copy runs: the handle dismisses the popup, which may let it go.
void ActivityShareGuideViewController::run(const Handle& handle) {
    // The parameter refers to the member itself, so the member would be destroyed along with the
    // screen in the middle of its own call. The local copy keeps the closure and its captures
    // until the call returns.
    if (const Handle running = handle) {
        running();
    }
}

void ActivityShareGuideViewController::closeAction() { run(closeHandle_); }

void ActivityShareGuideViewController::inviteAction() { run(inviteHandle_); }

void ActivityShareGuideViewController::shareAction() { run(shareHandle_); }

}  // namespace quelto
