/*
 * Takes the new password twice and sends the reset, together with the account and code that the
 * earlier steps left in GlobalData. Each edit of either field runs checkFinishBtnState(), which
 * enables the finish button only while passwordsMatch() holds. The button and the keyboard's Done
 * key both lead to finishAction() and from there to the request. On success the typed password and
 * a success flag go back into GlobalData, and this screen does not navigate by itself.
 */
#include "account/ForgetPasswordNewPasswordViewController.h"

#include "account/AccountForm.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "people/QVUser.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVTextField.h"

namespace quelto {

namespace {

constexpr std::size_t kPasswordMinLength = 6;
constexpr std::size_t kPasswordMaxLength = 20;

}  // namespace

void ForgetPasswordNewPasswordViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("FORGET_NEW_PASSWORD"));
    view()->setBackgroundColor(UIColor::whiteColor());
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    double top = AccountForm::firstRowTop();
    // Each call places a 42-point field at top and moves top down by 52, leaving a gap of 10.
    // After the two calls the show button lands 104 below the first row, and the finish button 62
    // below that.
    const auto addPasswordField = [&](const std::string& placeholderKey, UIReturnKeyType returnKey) {
        auto field = std::make_shared<QVTextField>();
        field->setSecureTextEntry(true);
        field->setKeyboardType(UIKeyboardType::ASCIICapable);
        field->setReturnKeyType(returnKey);
        AccountForm::setupField(*field, CGRectMake(AccountForm::kSideMargin, top, width, 42),
                                placeholderKey, this, *view());
        field->addTarget(this, [this](UIControl*) { checkFinishBtnState(); }, UIControlEventEditingChanged);
        top += 52;
        return field;
    };
    passwordEditField_ = addPasswordField("REGISTER_FILL_PASSWORD_HINT", UIReturnKeyType::Next);
    repasswordEditField_ = addPasswordField("REGISTER_FILL_RE_PASSWORD_HINT", UIReturnKeyType::Done);

    displayPSDBtn_ = AccountForm::insertShowPasswordButton(
        CGRectMake(AccountForm::kSideMargin, top, 180, 42), *view());
    displayPSDBtn_->addTarget(this, &ForgetPasswordNewPasswordViewController::displayPasswordAction,
                              UIControlEventTouchUpInside);

    finishButton_ =
        AccountForm::insertButton(CGRectMake(AccountForm::kSideMargin, top + 62, width, 50),
                                  "FORGET_NEW_FINISH", 20, *view());
    // Both fields start empty, which cannot match the minimum length, so the button waits for the
    // first valid edit.
    finishButton_->setEnabled(false);
    finishButton_->addTarget(this, &ForgetPasswordNewPasswordViewController::finishAction, UIControlEventTouchUpInside);
    AccountForm::endEditingOnTap(*view());
}

void ForgetPasswordNewPasswordViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, true, false);
}

// Equal text alone is not enough: two empty fields are equal, but 0 is below the minimum of 6
// UTF-16 units. The maximum is left to the typing limit.
bool ForgetPasswordNewPasswordViewController::passwordsMatch() const {
    const std::string& password = passwordEditField_->text();
    return UTF16::length(password) >= kPasswordMinLength && password == repasswordEditField_->text();
}

// Enabling and the active look are two separate calls and have to change together, or the button
// would look ready while ignoring taps.
void ForgetPasswordNewPasswordViewController::checkFinishBtnState() {
    const bool possible = passwordsMatch();
    finishButton_->setEnabled(possible);
    AccountForm::setButtonActive(*finishButton_, possible);
}

void ForgetPasswordNewPasswordViewController::displayPasswordAction() {
    AccountForm::toggleShowPassword(*displayPSDBtn_, {passwordEditField_.get(), repasswordEditField_.get()});
}

// Return in the first field only moves on to the second. In the second it closes the keyboard and
// submits, but only if the passwords match, because this path does not go through the button's
// enabled state.
bool ForgetPasswordNewPasswordViewController::textFieldShouldReturn(UITextField* textField) {
    if (textField == passwordEditField_.get()) {
        repasswordEditField_->becomeFirstResponder();
        return true;
    }
    view()->endEditing(true);
    if (passwordsMatch()) {
        finishAction();
    }
    return true;
}

bool ForgetPasswordNewPasswordViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    return AccountForm::acceptsChange(*textField, range, string, kPasswordMaxLength);
}

// Does not compare the passwords again. Its callers have done so: the button through its enabled
// state, the Done key through passwordsMatch().
void ForgetPasswordNewPasswordViewController::finishAction() {
    view()->endEditing(true);
    sendResetPasswordCommandToServer();
}

void ForgetPasswordNewPasswordViewController::sendResetPasswordCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    AccountForm::showProgressOver(*this, *finishButton_, "FORGET_NEW_ALERT_RESETING");
    const GlobalData& global = GlobalData::sharedInstance();
    // Copied, so the password handed on after success is the one that was sent, whatever the field
    // holds by then.
    const std::string password = passwordEditField_->text();
    using Call = RestCall<QVResetPasswordResponse>;
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/user/reset_password/"),
                    .parameters = {{"account", global.resetAccount.value_or("")},
                                   {"password", QVUtils::stringMD5(password)},
                                   {"code", global.resetVerifyCode.value_or("")},
                                   {"type", "1"},
                                   {"secret", true}},
                    .preset = NetWorkPreset::JSON,
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = AccountForm::weakScreen(this), password](const Call::Result& result) {
                // If the screen is gone when the answer comes, neither the password nor the
                // success flag is stored, even if the server accepted the reset.
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                AccountForm::hideProgressOver(*self, *self->finishButton_);
                if (result.success) {
                    GlobalData& global = GlobalData::sharedInstance();
                    // Stored before the flag is set, so code that reacts to resetSucceed finds the
                    // password already in place.
                    global.resetPassword = password;
                    global.resetSucceed.set(true);
                    return;
                }
                AccountForm::showRefusal(result, "FORGET_NEW_ALERT_FAILED");
            },
    }
        .send();
}

}  // namespace quelto
