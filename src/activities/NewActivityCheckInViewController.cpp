/*
 * Collects a code and an optional title and posts them as a new check-in round of the activity.
 * Each edit passes through textFieldDidChange, which limits the field and sets the launch button
 * by the code's length. The button and Return in the code field both lead to lanuchCheckinAction,
 * which puts the keyboard away and checks the network before anything is sent. The completion
 * tells the opener first; then, if the screen still exists, launched ends the waiting view and
 * opens the round's page or shows an alert.
 */
#include "activities/NewActivityCheckInViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/ActivityDetailStyle.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

// With these values the title row spans y 74 to 134 and, after the gap, the code row 144 to 204.
constexpr double kNewRoundFirstRowTop = 74;
constexpr double kNewRoundRowHeight = 60;
constexpr double kNewRoundRowGap = 10;
// From x 10 the label reaches 130, exactly where insertRow starts the field.
constexpr double kNewRoundLabelWidth = 120;

}  // namespace

void NewActivityCheckInViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The request takes the id from atom_ without a null check, so a missing activity is replaced
    // by an empty one.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    view()->setBackgroundColor(Style::kPageGrey);
    setupNav();
    setupUI();
}

void NewActivityCheckInViewController::setupNav() {
    UINavigationBar* bar = insertTitleBarWithBackButton(NSLocalizedString("ACTIVITY_NEW_CHECK_IN_TITLE"));
    const double width = view()->frame().size.width;
    saveBtn_ = QVUtils::insertTextBtn(CGRectMake(width - 70, 24, 60, 40), NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_NEW"),
                                      bar);
    saveBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    saveBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateHighlighted);
    saveBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateDisabled);
    saveBtn_->addTarget(this, &NewActivityCheckInViewController::lanuchCheckinAction, UIControlEventTouchUpInside);
    // The code field starts empty, so the button starts disabled; within this class only
    // textFieldDidChange alters that later.
    saveBtn_->setEnabled(false);
    // The number pad has no Return key, so a tap on the page gives a way to put the keyboard away.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, view());
}

void NewActivityCheckInViewController::setupUI() {
    // The inner call runs first: it builds the title row and gives 134, and the gap of 10 puts the
    // code row at 144.
    setupCheckNumView(setupTitleView(kNewRoundFirstRowTop) + kNewRoundRowGap);
}

double NewActivityCheckInViewController::setupTitleView(double y) {
    titleEditField_ = insertRow(y, "ACTIVITY_NEW_CHECK_IN_LABLE_TITLE", "ACTIVITY_NEW_CHECK_IN_LABLE_TITLE_TIP");
    return y + kNewRoundRowHeight;
}

double NewActivityCheckInViewController::setupCheckNumView(double y) {
    numEditField_ = insertRow(y, "ACTIVITY_NEW_CHECK_IN_NUM_LABLE_TITLE", "ACTIVITY_NEW_CHECK_IN_NUM_LABLE_TITLE_TIP");
    numEditField_->setKeyboardType(UIKeyboardType::NumberPad);
    return y + kNewRoundRowHeight;
}

// A white row: the label on the left, the field right-aligned after it.
std::shared_ptr<UITextField> NewActivityCheckInViewController::insertRow(double y, const char* label,
                                                                         const char* placeholder) {
    const double width = view()->frame().size.width;
    auto row = QVUtils::insertView(CGRectMake(0, y, width, kNewRoundRowHeight), view());
    row->setBackgroundColor(UIColor::whiteColor());
    Style::label(CGRectMake(10, 0, kNewRoundLabelWidth, kNewRoundRowHeight), UIFont::systemFontOfSize(15),
                 Style::kTextColor, row.get())
        ->setText(NSLocalizedString(label));
    // At a width of 320 the field spans x 130 to 310, which leaves the same margin of 10 on the
    // right as the label has on the left.
    auto field = QVUtils::insertTextField(CGRectMake(130, 0, width - 140, kNewRoundRowHeight), "",
                                          NSLocalizedString(placeholder), row.get());
    field->setTextColor(Style::kTextColor);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setBorderStyle(UITextBorderStyle::None);
    field->setTextAlignment(NSTextAlignment::Right);
    // The delegate hears Return, while edits arrive through the target added below; the screen
    // needs both.
    field->setDelegate(this);
    field->addTarget(
        this, [this](UIControl* control) { textFieldDidChange(static_cast<UITextField*>(control)); },
        UIControlEventEditingChanged);
    return field;
}

// The edited field is held to its limit, then the launch button follows the code's length.
void NewActivityCheckInViewController::textFieldDidChange(UITextField* textField) {
    // Both fields share this handler, so the pointer tells which limit applies.
    if (textField == titleEditField_.get()) {
        QVUtils::limitTextFieldRemoveSpaces(kTitleLimit, textField);
    } else if (textField == numEditField_.get()) {
        QVUtils::limitTextFieldRemoveSpaces(kCodeLength, textField);
    }
    // Read after the limit, so it sees the text that remains. The length is in UTF-16 units: three
    // digits keep the button disabled and four enable it, but an emoji made of two units counts as
    // two. An edit of the title gets here too and leaves the button as the code has it.
    saveBtn_->setEnabled(UTF16::length(numEditField_->text()) >= kCodeLength);
}

// Return in the title moves on to the code; in the code field it launches.
bool NewActivityCheckInViewController::textFieldShouldReturn(UITextField* textField) {
    if (textField == titleEditField_.get()) {
        numEditField_->becomeFirstResponder();
    } else if (textField == numEditField_.get()) {
        lanuchCheckinAction();
    }
    return true;
}

void NewActivityCheckInViewController::tapAction() { view()->endEditing(true); }

void NewActivityCheckInViewController::cancelAction() {
    // The observers go before the base class handles the cancel, so no broadcast reaches the
    // screen while it is closing.
    removeAllBroadcastObservers();
    QVViewController::cancelAction();
}

void NewActivityCheckInViewController::lanuchCheckinAction() {
    view()->endEditing(true);
    // Without a network it stops before the waiting view is shown, so there is nothing to take
    // down.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    sendLanuchCheckCommandToServer();
}

void NewActivityCheckInViewController::sendLanuchCheckCommandToServer() {
    // Taken down again in launched, which the completion calls for success and failure alike while
    // the screen exists.
    showWaittingView();
    // The nested braces make the JSON library build an object, such as {"code": "1234"}, rather
    // than an array.
    nlohmann::json body = {{"code", QVUtils::trimmed(numEditField_->text())}};
    // A title of nothing but blanks is empty once trimmed, and then the key is left out instead of
    // being sent empty.
    if (const std::string title = QVUtils::trimmed(titleEditField_->text()); !title.empty()) {
        body["reason"] = title;
    }
    // The request's own network check is off because lanuchCheckinAction has already made it; a
    // direct call of this method goes without one.
    RestCall<QVActivityCheckInResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/activity/" + std::to_string(atom_->id) + "/sign/"),
                    .parameters = std::move(body),
                    .networkCheck = NetworkCheck::None},
        // The new round reaches the opener even when this screen was left meanwhile. A success
        // without the new round tells nothing to show: it counts as refused.
        .completion =
            [weak = weak_from_this(), opener = newCheckInLanuched_](
                const RestCall<QVActivityCheckInResponse>::Result& result) {
                // Null stands for a failed request, a missing body and a body without a round, so
                // the steps below need just one test.
                const auto round = result.success && result.response ? result.response->data : nullptr;
                // The callback is a copy taken when the request was sent, so calling it doesn't
                // depend on the screen.
                if (round && opener) {
                    // Set before the opener is called, so it receives the round already marked.
                    round->isCheckedIn.set(true);
                    opener(round);
                }
                // Once the screen is gone the lock gives null, and neither the waiting view nor
                // the navigation is touched.
                if (const auto self = std::static_pointer_cast<NewActivityCheckInViewController>(weak.lock())) {
                    self->launched(round);
                }
            },
    }
        .send();
}

void NewActivityCheckInViewController::launched(const std::shared_ptr<QVActivityCheckIn>& round) {
    // Ended before the outcome is looked at, so neither the alert nor the new page appears with
    // the waiting view still up.
    hideWaittingView();
    if (!round) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_NEW_CHECK_IN_FAILED"));
        return;
    }
    lanuchCheckInDetailAction(round);
}

void NewActivityCheckInViewController::lanuchCheckInDetailAction(const std::shared_ptr<QVActivityCheckIn>& round) {
    // A screen no longer in a navigation stack has no controller; the round still exists, but its
    // page isn't opened.
    if (UINavigationController* navigation = navigationController()) {
        auto page = std::make_shared<ActivityCheckInDetailViewController>();
        page->setAtom(round);
        // Set before the push, like the round, so the page has both when its view loads.
        page->setPopToCheckInViewController(true);
        navigation->pushViewController(std::move(page), true);
    }
}

}  // namespace quelto
