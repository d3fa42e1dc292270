/*
 * Shows a sheet that asks for a reason and sends it to report a post, cancel an activity or quit
 * one. The kind number picks a row of texts, length limit and request path, and must be set before
 * setupUI, which builds the form from it. OK leads from saveAction through sendReason to the
 * request; a success first updates the shared post, then the sheet, if it still exists, shows the
 * outcome and closes itself after a delay. Cancelling and that delayed close share cancelAction,
 * and the dismiss handle runs once the panel has slid out.
 */
#include "activities/ReasonViewController.h"

#include <algorithm>
#include <chrono>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityDetailStyle.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVCardCount.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "publishing/QVPublishAtom.h"
#include "ui/ProgressHUD.h"
#include "ui/SpringAnimation.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextView.h"

namespace quelto {

// The texts, limit and request of a kind.
struct ReasonViewController::Kind {
    // The texts in this struct are string table keys, looked up when they are shown.
    const char* title;
    const char* tip;
    // Counted in UTF-16 units, the unit of the text view's ranges, so an emoji outside the basic
    // plane uses two.
    std::size_t limit;
    // The request's path around the post's id.
    const char* pathHead;
    const char* pathTail;
    const char* succeedLine;
    const char* succeedTip;
    // Key of the alert shown when the request fails; the form then stays open for another try.
    const char* failure;
};

namespace {

using Style = ActivityDetailStyle;

// Used twice: between the sheet's edge and the panel, and between the panel's edge and the text
// area.
constexpr double kReasonPanelMargin = 6;
constexpr double kReasonTitleBarHeight = 52;
constexpr double kReasonAreaTop = 64;
constexpr double kReasonAreaHeight = 110;
constexpr double kReasonButtonTop = 186;
constexpr double kReasonButtonHeight = 42;
constexpr double kReasonButtonMargin = 24;
constexpr double kReasonSucceedIconSide = 60;
constexpr double kReasonSpringBounciness = 4;
constexpr double kReasonSpringSpeed = 6;

// Phones whose panel stays where it is while typing: their keyboard leaves it in sight.
bool keepsPanelWhileTyping(CGSize screen) {
    // Taking the longer side makes the test independent of the phone's orientation.
    const double longer = std::max(screen.width, screen.height);
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone &&
           (longer == 667 || longer == 736);
}

// The reason without its spaces and line feeds, then trimmed of spaces and tabs.
bool isBlankReason(std::string text) {
    // Works on a copy, so the typed text stays as it is. A reason of spaces, line feeds and tabs
    // is blank; tabs go in the trim below, which needs the other characters removed first.
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return QVUtils::trimmed(text).empty();
}

}  // namespace

// The kind number is the index, so the rows must stay in the order of kReport, kCancel and kQuit.
// The static table lets callers keep the returned pointer.
const ReasonViewController::Kind* ReasonViewController::kindOf(std::uint64_t kind) {
    static const Kind kKinds[] = {
        {"REPORT_TITLE", "REPORT_DES_TIP", 240, "/publish/", "/report/", "REPORT_SUCCEED_TITLE", "REPORT_SUCCEED_TIP",
         "REPORT_FAILE"},
        {"CANCEL_ACTIVITY_TITLE", "CANCEL_ACTIVITY_DES_TIP", 240, "/activity/", "/cancel/",
         "CANCEL_ACTIVITY_SUCCEED_TITLE", "CANCEL_ACTIVITY_SUCCEED_TIP", "PUBLIC_ACTIVITY_DETAIL_CANCEL_FAILE"},
        {"UNENROLL_ACTIVITY_TITLE", "UNENROLL_ACTIVITY_DES_TIP", 36, "/activity/", "/quit/",
         "UNENROLL_ACTIVITY_SUCCEED_TITLE", "UNENROLL_ACTIVITY_SUCCEED_TIP", "PUBLIC_ACTIVITY_CANCEL_ENROLL_FAIL"},
    };
    // A number without a row gives null: 3 is past the three rows. Callers working with an
    // arbitrary kind have to test for it.
    return kind < std::size(kKinds) ? &kKinds[kind] : nullptr;
}

ReasonViewController::ReasonViewController(CGRect frame) : QVBaseView(frame) {}

// The kind is set before setupUI because the title and the tip are read while the form is built.
// Making the sheet with make_shared is needed too: the animation and request callbacks use
// weak_from_this, which is empty for an object no shared_ptr owns.
std::shared_ptr<ReasonViewController> ReasonViewController::showOver(UIView& host, std::uint64_t kind,
                                                                     std::shared_ptr<QVPublishAtom> atom,
                                                                     std::function<void()> dismissed) {
    auto sheet = std::make_shared<ReasonViewController>(host.bounds());
    sheet->setResonType(kind);
    sheet->setAtom(std::move(atom));
    sheet->setDismissHandle(std::move(dismissed));
    host.addSubview(sheet);
    sheet->setupUI();
    return sheet;
}

std::optional<std::size_t> ReasonViewController::maxLength(std::uint64_t kind) {
    const Kind* found = kindOf(kind);
    // No limit for an unknown kind, which the typing checks take as unlimited.
    return found ? std::optional(found->limit) : std::nullopt;
}

namespace {

// Gives the getters below an empty text for an unknown kind instead of a lookup with a null key.
std::string reasonText(const char* key) { return key ? NSLocalizedString(key) : std::string(); }

}  // namespace

std::string ReasonViewController::getTitle() const {
    const Kind* kind = kindOf(resonType_);
    return reasonText(kind ? kind->title : nullptr);
}

std::string ReasonViewController::getDescription() const {
    const Kind* kind = kindOf(resonType_);
    return reasonText(kind ? kind->tip : nullptr);
}

std::string ReasonViewController::getOperationSucceedTitle() const {
    const Kind* kind = kindOf(resonType_);
    return reasonText(kind ? kind->succeedLine : nullptr);
}

std::string ReasonViewController::getOperationSucceedTip() const {
    const Kind* kind = kindOf(resonType_);
    return reasonText(kind ? kind->succeedTip : nullptr);
}

// Building.

void ReasonViewController::setupUI() {
    const CGSize size = frame().size;
    setBackgroundColor(UIColor::clearColor());
    // The tap stops at the sheet, but a tapped text area still takes the focus.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, this)->setCancelsTouchesInView(false);
    // The dimming is a view of its own because alpha also fades subviews; set on the sheet, it
    // would make the panel half transparent.
    bgView_ = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), this);
    bgView_->setBackgroundColor(Style::kTextColor);
    bgView_->setAlpha(0.5);

    const double panelWidth = size.width - 2 * kReasonPanelMargin;
    // Starts with its top at the sheet's bottom edge, out of sight, so that showAnimation can
    // spring it up.
    containView_ = QVUtils::insertView(CGRectMake(kReasonPanelMargin, size.height, panelWidth, kPanelHeight), this);
    containView_->setBackgroundColor(UIColor::whiteColor());
    containView_->layer().cornerRadius = 5;
    // Without clipping, the title bar's fill would cover the rounded top corners.
    containView_->setClipsToBounds(true);

    titleLable_ = Style::label(CGRectMake(0, 0, panelWidth, kReasonTitleBarHeight), UIFont::boldSystemFontOfSize(15),
                               UIColor::whiteColor(), containView_.get());
    titleLable_->setBackgroundColor(QVColors::kAppGreen);
    titleLable_->setTextAlignment(NSTextAlignment::Center);
    titleLable_->setText(getTitle());

    // On a sheet 375 wide the panel is 363 and the area 351.
    const double areaWidth = panelWidth - 2 * kReasonPanelMargin;
    descriptionView_ = QVUtils::insertTextView(CGRectMake(kReasonPanelMargin, kReasonAreaTop, areaWidth, kReasonAreaHeight),
                                               "", containView_.get());
    descriptionView_->setBackgroundColor(UIColor::whiteColor());
    descriptionView_->layer().cornerRadius = 5;
    descriptionView_->layer().borderWidth = Style::kHairline;
    descriptionView_->layer().borderColor = QVColors::kLightGrey;
    descriptionView_->setClipsToBounds(true);
    descriptionView_->setFont(UIFont::systemFontOfSize(15));
    descriptionView_->setTextColor(Style::kTextColor);
    // From here on the typing callbacks below move the panel, hold the limit and hide the tip.
    descriptionView_->setDelegate(this);

    const UIFont tipFont = UIFont::systemFontOfSize(15);
    const std::string tip = getDescription();
    const double tipWidth = areaWidth - 12;
    // Measured with unlimited height, since the label may wrap to as many lines as the tip needs.
    // The width must match the label's, or the height would belong to a different wrapping.
    const double tipHeight = QVUtils::computeTextSize(tip, tipFont, CGSizeMake(tipWidth, CGFLOAT_MAX)).height;
    // A child of the text area, so it is hidden along with it when the outcome replaces the form.
    placeHolderLable_ = Style::label(CGRectMake(6, 6, tipWidth, tipHeight), tipFont, Style::kDarkGrey,
                                     descriptionView_.get());
    placeHolderLable_->setNumberOfLines(0);
    placeHolderLable_->setText(tip);

    buildButtons(panelWidth);
    // Last, as it animates the panel built above.
    showAnimation();
}

// Each button is a clear one over a label that draws its fill and border.
void ReasonViewController::buildButtons(double panelWidth) {
    // 60 is the two outer margins of 24 plus the gap of 12. A panel 363 wide gives buttons of
    // 151.5; the second starts at 187.5 and ends at 339, again 24 from the edge.
    const double buttonWidth = (panelWidth - 60) / 2;
    const auto framed = [this](double x, double width) {
        auto label = QVUtils::insertLabel(CGRectMake(x, kReasonButtonTop, width, kReasonButtonHeight), "", containView_.get());
        label->layer().cornerRadius = 5;
        label->layer().borderWidth = Style::kHairline;
        label->layer().borderColor = QVColors::kLightGrey;
        label->setClipsToBounds(true);
        return label;
    };
    const auto button = [this](CGRect frame, const char* titleKey, const UIColor& colour) {
        auto made = QVUtils::insertTextBtn(frame, NSLocalizedString(titleKey), containView_.get());
        made->setUniqueTextColor(colour);
        made->layer().cornerRadius = 5;
        return made;
    };
    cancelLable_ = framed(kReasonButtonMargin, buttonWidth);
    // Takes the label's frame, so the touch area and the drawn button stay the same size. The
    // label has to be made first to lie underneath.
    cancelBtn_ = button(cancelLable_->frame(), "GLOBAL_CANCEL", Style::kTextColor);
    cancelBtn_->addTarget(this, &ReasonViewController::cancelAction, UIControlEventTouchUpInside);
    OKLable_ = framed(kReasonButtonMargin + buttonWidth + 12, buttonWidth);
    OKLable_->setBackgroundColor(Style::kOrange);
    OKBtn_ = button(OKLable_->frame(), "GLOBAL_OK", UIColor::whiteColor());
    OKBtn_->addTarget(this, &ReasonViewController::saveAction, UIControlEventTouchUpInside);
}

// The panel springs up to 120, and down out of sight before the dismiss handle runs.

void ReasonViewController::showAnimation() {
    auto spring = std::make_shared<SpringAnimation>();
    const CGRect panel = containView_->frame();
    spring->toValue = CGRectMake(panel.origin.x, kPanelTop, panel.size.width, panel.size.height);
    spring->springBounciness = kReasonSpringBounciness;
    spring->springSpeed = kReasonSpringSpeed;
    SpringAnimation::addToView(*containView_, std::move(spring));
}

void ReasonViewController::showCancelAnimation() {
    auto spring = std::make_shared<SpringAnimation>();
    const CGRect panel = containView_->frame();
    // The same place below the bottom edge from which setupUI started the panel.
    spring->toValue = CGRectMake(panel.origin.x, frame().size.height, panel.size.width, panel.size.height);
    spring->springBounciness = kReasonSpringBounciness;
    spring->springSpeed = kReasonSpringSpeed;
    // Holds the sheet weakly, so a running animation does not keep a removed sheet alive.
    spring->completionBlock = [weak = weak_from_this()](bool) {
        const auto self = std::static_pointer_cast<ReasonViewController>(weak.lock());
        // The closing can be started more than once, for instance by the cancel button and again
        // by the delayed close after a success. The flag lets the handle run for the first one
        // that finishes.
        if (self && !self->dismissed_ && self->dismissHandle_) {
            // Set before the call, so a handle that leads back here does not run again.
            self->dismissed_ = true;
            self->dismissHandle_();
        }
    };
    SpringAnimation::addToView(*containView_, std::move(spring));
}

void ReasonViewController::cancelAction() {
    // Ending the typing moves the panel back to kPanelTop through textViewDidEndEditing. It has to
    // happen before the slide starts, or that move would disturb it.
    if (descriptionView_) {
        descriptionView_->resignFirstResponder();
    }
    showCancelAnimation();
}

void ReasonViewController::movePanelTop(double top) {
    const CGRect panel = containView_->frame();
    containView_->setFrame(CGRectMake(panel.origin.x, top, panel.size.width, panel.size.height));
}

// Typing: the panel makes room for the keyboard, the reason stays within its limit.

void ReasonViewController::textViewDidBeginEditing(UITextView* /*textView*/) {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    if (keepsPanelWhileTyping(screen)) {
        return;
    }
    const bool smallPhone = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone &&
                            screen.height == 568;
    // The panel rises from its usual 120 to 80 on a phone 568 points high and to 20 on other
    // devices that get here, tablets included.
    movePanelTop(smallPhone ? 80 : 20);
}

// On the phones that keep their panel while typing this sets the position it already has.
void ReasonViewController::textViewDidEndEditing(UITextView* /*textView*/) { movePanelTop(kPanelTop); }

bool ReasonViewController::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                                          const std::string& text) {
    const std::optional<std::size_t> limit = maxLength(resonType_);
    // An empty replacement is a deletion and passes even at the limit, so a full text can be
    // shortened.
    if (!limit || text.empty()) {
        return true;
    }
    const std::size_t length = UTF16::length(textView->text());
    // The min keeps the unsigned subtraction from wrapping when the range is longer than the text.
    // With a limit of 36 and 36 units typed, replacing 2 units by 3 gives 37 and is refused, while
    // replacing 2 by 2 passes.
    return length - std::min(range.length, length) + UTF16::length(text) <= *limit;
}

// Text an input method committed past the limit is cut back to it.
void ReasonViewController::textViewDidChange(UITextView* textView) {
    const std::optional<std::size_t> limit = maxLength(resonType_);
    // Marked text is still being composed by the input method, and cutting it would break the
    // composition. The check comes again once it is committed.
    if (limit && !textView->markedTextRange() && UTF16::length(textView->text()) > *limit) {
        textView->setText(UTF16::prefix(textView->text(), *limit));
    }
    // Follows the text after the cut, so the tip returns as soon as the area is empty.
    placeHolderLable_->setHidden(!textView->text().empty());
}

// Sending.

void ReasonViewController::saveAction() {
    // Returns before the focus is given up, so the user can go on typing after the shake.
    if (isBlankReason(descriptionView_->text())) {
        QVUtils::shakeX(descriptionView_.get());
        return;
    }
    // Brings the panel back to its usual place before the waiting indicator or an alert appears.
    // The text stays in the view, where sendReason reads it.
    descriptionView_->resignFirstResponder();
    switch (resonType_) {
        case kReport:
            return reportAction();
        case kCancel:
            return cancelActivityAction();
        case kQuit:
            return unEnrollActivityAction();
        // An unknown kind has no request path, so nothing is sent.
        default:
            return;
    }
}

// The dereference here and in the two methods below relies on these constants having rows in the
// table.
void ReasonViewController::reportAction() { sendReason(*kindOf(kReport)); }

void ReasonViewController::cancelActivityAction() { sendReason(*kindOf(kCancel)); }

void ReasonViewController::unEnrollActivityAction() { sendReason(*kindOf(kQuit)); }

// A quit once the activity has started is refused here: the start time is compared as text
// with now, as the server writes both. The reason goes exactly as typed.
void ReasonViewController::sendReason(const Kind& kind) {
    // Leaves the form open and the text untouched, so OK can be pressed again once there is a
    // network.
    if (!atom_ || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // Copied for the completion, which may run after the sheet is gone.
    const std::uint64_t kindNumber = resonType_;
    const std::string now = IOS8601::toIOS8601String(AppContext::current().clock().now());
    // A missing start time refuses the quit as well, and a start equal to now counts as started.
    // Reports and cancellations are not bound to the start time here.
    if (kindNumber == kQuit && (!atom_->start_time || *atom_->start_time <= now)) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ACTIVITY_CANNOT_CANCEL_WHEN_START"));
        return;
    }
    // Kept in a member so that answered can take it away when the request ends.
    hud_ = ProgressHUD::showHUDAddedTo(containView_.get(), true);
    hud_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_LOADING"));
    // The request makes no network check of its own because the guard at the top has already made
    // one, with its notice.
    RestCall<QVActivityEnrollResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath(kind.pathHead + std::to_string(atom_->id) + kind.pathTail),
                    .parameters = {{"comment", descriptionView_->text()}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weak_from_this(), activity = atom_,
             kindNumber](const RestCall<QVActivityEnrollResponse>::Result& result) {
                // A report of a post that has gone counts as made.
                const bool reportGone = kindNumber == kReport && result.httpFailure && result.code == 404;
                // Done even if the sheet has been closed meanwhile: the completion holds the post
                // itself, and other screens sharing it need the new state. A report of a missing
                // post changes nothing in it.
                if (result.success) {
                    applySuccess(kindNumber, *activity);
                }
                // The sheet is held weakly; the outcome is shown just if it still exists.
                if (const auto self = std::static_pointer_cast<ReasonViewController>(weak.lock())) {
                    self->answered(result.success, reportGone);
                }
            },
    }
        .send();
}

// A report leaves the post as it is. A cancellation sets status 3, and a status other than 0 makes
// QVActivityRemindManager::getActivityApplyStatus show applications to it as not approved.
void ReasonViewController::applySuccess(std::uint64_t kind, QVPublishAtom& activity) {
    constexpr std::int32_t kCancelledStatus = 3;
    if (kind == kCancel) {
        activity.status.set(kCancelledStatus);
    } else if (kind == kQuit) {
        activity.joined.set(false);
        // The count is lowered locally, so the screens need not wait for the post to be read
        // again.
        activity.joined_count.set(QVCardCount::lowered(activity.joined_count.get()));
    }
}

void ReasonViewController::answered(bool success, bool reportGone) {
    // Comes first for both outcomes, so the indicator does not lie over the result or an alert.
    hideWaitingIndicator();
    if (success || reportGone) {
        showReportSuccedUI(resonType_ == kQuit);
        return;
    }
    // Needs a kind with a row, which holds for requests sent through saveAction as long as the
    // kind is not changed while waiting.
    QVUtils::showAlert(std::nullopt, NSLocalizedString(kindOf(resonType_)->failure));
}

void ReasonViewController::hideWaitingIndicator() {
    // Clearing the pointer makes a second call do nothing.
    if (hud_) {
        hud_->hide(false);
        hud_.reset();
    }
}

// The outcome.

void ReasonViewController::showReportSuccedUI(bool quit) {
    titleLable_->setText(NSLocalizedString(quit ? "QUIT_SUCCEED_TITLE" : "REPORT_SUCCEED_TITLE"));
    // The form is hidden, not removed, because the delayed cancelAction still uses the text area.
    for (UIView* form : {static_cast<UIView*>(descriptionView_.get()), static_cast<UIView*>(cancelBtn_.get()),
                         static_cast<UIView*>(OKBtn_.get()), static_cast<UIView*>(cancelLable_.get()),
                         static_cast<UIView*>(OKLable_.get())}) {
        form->setHidden(true);
    }
    const double panelWidth = containView_->frame().size.width;
    // Centred below the title bar: in a panel 363 wide the icon starts at x 151.5 and spans 67 to
    // 127, which leaves 15 above the first line at 142.
    QVUtils::insertImgView(CGRectMake((panelWidth - kReasonSucceedIconSide) / 2, kReasonTitleBarHeight + 15, kReasonSucceedIconSide,
                                      kReasonSucceedIconSide),
                           UIImage::imageNamed("report_icon"), containView_.get());
    const auto line = [this, panelWidth](CGRect frame, double fontSize, const std::string& text) {
        auto label = Style::label(frame, UIFont::systemFontOfSize(fontSize), Style::kDarkGrey, containView_.get());
        label->setBackgroundColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setText(text);
        return label;
    };
    line(CGRectMake(0, 142, panelWidth, 30), 15, getOperationSucceedTitle());
    // The tip may wrap within its height of 42; the line above it keeps the label's default.
    line(CGRectMake(0, 179.5, panelWidth, 42), 14, getOperationSucceedTip())->setNumberOfLines(0);
    // The seconds are a floating-point number, so the conversion to the queue's duration must be
    // explicit.
    const auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kCloseSeconds));
    // A sheet removed before the delay ends is not kept alive for it.
    DispatchQueue::main().after(delay, [weak = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<ReasonViewController>(weak.lock())) {
            // Takes the same way out as the cancel button, so the panel slides down before the
            // dismiss handle runs.
            self->cancelAction();
        }
    });
}

}  // namespace quelto
