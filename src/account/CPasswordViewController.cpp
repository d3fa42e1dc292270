/*
 * Builds the password form, checks it and sends the change with both passwords as MD5 digests.
 * setupUI() decides once, from the user's password_init, whether there is a field for the current
 * password; the toggle, the length check and the request all take a null previousPassword_ to mean
 * there is none. The bar button runs rightitemAction(), which goes on to the request only when the
 * lengths and the network check pass. The answer updates the signed-in user first, and then the
 * screen if it still exists.
 */
#include "account/CPasswordViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVTextField.h"
#include "account/AccountForm.h"
#include "account/QVPassword.h"
#include "account/SettingsPage.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "settings/SettingNavigationBar.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "ui/UIColor.h"
#include "ui/UINavigationBar.h"

namespace quelto {

namespace {

constexpr double kFieldTop = 80;
constexpr double kFieldStep = 50;
constexpr double kFieldHeight = 44;
constexpr double kFieldMargin = 16;

}  // namespace

void CPasswordViewController::setupUI() {
    const auto bar = insertSettingNavigationBar(NSLocalizedString("SETTING_CHANGE_PASSWORD"));
    rightItem_ = SettingsPage::insertBarButton(*bar, "SETTING_FINISH");
    rightItem_->addTarget(this, &CPasswordViewController::rightitemAction, UIControlEventTouchUpInside);

    const double width = view()->frame().size.width - 2 * kFieldMargin;
    double top = kFieldTop;
    // Reads top by reference, so moving it between calls places the next field. With a current
    // password the two fields sit at 80 and 130 and the show button at 180; without one the new
    // password moves up to 80 and the button to 130. The new password keeps tag 1 in both layouts.
    const auto addField = [&](std::shared_ptr<QVTextField>& field, const char* placeholder, std::int64_t tag) {
        field = std::make_shared<QVTextField>();
        AccountForm::setupField(*field, CGRectMake(kFieldMargin, top, width, kFieldHeight), placeholder, this, *view());
        field->setTag(tag);
        field->setBackgroundColor(UIColor::whiteColor());
        field->setTextColor(UIColor::blackColor());
        field->setTintColor(UIColor::darkGrayColor());
        field->setSecureTextEntry(true);
        field->setKeyboardType(UIKeyboardType::ASCIICapable);
    };
    // An unset password_init counts as no password, so the form then asks only for the new one.
    if (GlobalData::sharedInstance().user()->password_init.value_or(false)) {
        addField(previousPassword_, "SETTING_PREVIOUS_PASSWORD_HINT", 0);
        top += kFieldStep;
    }
    addField(newPassword_, "SETTING_NEW_PASSWORD_HINT", 1);
    displayPasswordButton_ =
        AccountForm::insertShowPasswordButton(CGRectMake(kFieldMargin, top + kFieldStep, 180, 42), *view());
    displayPasswordButton_->addTarget(this, &CPasswordViewController::displayPasswordAction,
                                      UIControlEventTouchUpInside);
}

// The length tested is the one before the change. At 20 units a typed character, whose range has
// length 0, is refused, while a backspace over one unit has length 1 and passes.
bool CPasswordViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                      NSRange range,
                                                                                      const std::string&) {
    // Typing stops at the limit; replacing one character (a deletion) always goes through.
    return UTF16::length(textField->text()) < kMaxTypedLength || range.length == 1;
}

void CPasswordViewController::displayPasswordAction() {
    if (previousPassword_) {
        AccountForm::toggleShowPassword(*displayPasswordButton_, {previousPassword_.get(), newPassword_.get()});
        // Set after the toggle, so the field ends up on the ASCII keyboard whatever the toggle did
        // to it.
        previousPassword_->setKeyboardType(UIKeyboardType::ASCIICapable);
    } else {
        AccountForm::toggleShowPassword(*displayPasswordButton_, {newPassword_.get()});
    }
    newPassword_->setKeyboardType(UIKeyboardType::ASCIICapable);
}

// Counts UTF-16 units, so 6 pass and 5 do not. A missing current-password field cannot fail the
// check.
bool CPasswordViewController::passwordsAreLongEnough() const {
    if (previousPassword_ && UTF16::length(previousPassword_->text()) < kMinLength) {
        return false;
    }
    return UTF16::length(newPassword_->text()) >= kMinLength;
}

// The lengths are tested before the network, so a short password gets its own alert even when
// offline.
void CPasswordViewController::rightitemAction() {
    view()->endEditing(true);
    if (!passwordsAreLongEnough()) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_CHECK_PASSWORD"));
        return;
    }
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    sendChangePasswordCommand();
}

// Checks neither lengths nor network: rightitemAction() must have done both, and the request
// itself goes out with NetworkCheck::None. The waiting view put up here comes down in the
// completion.
void CPasswordViewController::sendChangePasswordCommand() {
    showWaittingView();
    // Without a current password the account has none: the digest of empty input stands for it.
    const std::string previous = previousPassword_ ? previousPassword_->text() : "";
    using Call = RestCall<QVPassword>;
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/user/change_password/"),
                    .parameters = {{"old_password", QVUtils::stringMD5(previous)},
                                   {"new_password", QVUtils::stringMD5(newPassword_->text())},
                                   {"secret", true}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = AccountForm::weakScreen(this)](const Call::Result& result) {
                if (result.success) {
                    // The account has a password now, whether or not the screen is still open.
                    QVContactsManager::changeSignedInUser([](QVUser& user) { user.password_init = true; },
                                                          /*saveSignIn=*/false);
                }
                // The completion holds the screen weakly, so a pending request does not keep it
                // alive. With the screen gone there is no alert and nothing to close, but the user
                // record above has already been updated.
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                self->hideWaittingView();
                if (result.success) {
                    QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_CHANGE_PASSWORD_SUCCESS"));
                    self->cancelAction();
                    return;
                }
                // A failed HTTP exchange gets the general text; any other failure gets the text
                // about the previous password.
                QVUtils::showAlert(std::nullopt,
                                   NSLocalizedString(result.httpFailure ? "SETTING_CHANGE_PASSWORD_FAIL"
                                                                        : "SETTING_CHANGE_PASSWORD_FAIL_PREVIOUSPASSWORD"));
            },
    }
        .send();
}

}  // namespace quelto
