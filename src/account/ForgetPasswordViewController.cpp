/*
 * Takes a mobile number, asks for a reset code for it and opens the code screen once the request
 * succeeds. checkNextStepBtnState() runs on each edit to set the button's look and again on the
 * tap, so an incomplete number is never sent. GlobalData.resetAccount is written only on success
 * and is what the later steps use as the account.
 */
#include "account/ForgetPasswordViewController.h"

#include "account/AccountForm.h"
#include "account/ForgetPasswordVerifyCodeViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "ui/UIColor.h"
#include "ui/UITextField.h"

#include "BaseUI-Kit/QVBtn.h"

namespace quelto {

namespace {

// Serves both as the typing limit and as the exact length a number must have.
constexpr std::size_t kNumberLength = 11;

}  // namespace

void ForgetPasswordViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("FORGET_PSD_TITLE"));
    view()->setBackgroundColor(UIColor::whiteColor());
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    const double top = AccountForm::firstRowTop();
    numberEditField_ = std::make_shared<UITextField>();
    numberEditField_->setKeyboardType(UIKeyboardType::NumberPad);
    AccountForm::setupField(*numberEditField_, CGRectMake(AccountForm::kSideMargin, top, width, 42),
                            "FORGET_PSD_PHONE_NUM_HIT", this, *view());
    numberEditField_->addTarget(this, [this](UIControl*) { checkNextStepBtnState(); }, UIControlEventEditingChanged);
    // Rows are measured top to top, as on the other account screens.
    nextButton_ = AccountForm::insertButton(
        CGRectMake(AccountForm::kSideMargin, top + AccountForm::kRowStep, width, 50),
        "FORGET_BUTTON_NEXT", 20, *view());
    nextButton_->addTarget(this, &ForgetPasswordViewController::nextStepAction, UIControlEventTouchUpInside);
    AccountForm::endEditingOnTap(*view());
}

void ForgetPasswordViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, true, animated);
}

bool ForgetPasswordViewController::checkNextStepBtnState() {
    const std::string& number = numberEditField_->text();
    // The length is tested first, so with 10 digits isMobileNumber() is not even asked.
    const bool possible = UTF16::length(number) == kNumberLength && QVUtils::isMobileNumber(number);
    AccountForm::setButtonActive(*nextButton_, possible);
    return possible;
}

void ForgetPasswordViewController::nextStepAction() {
    if (!checkNextStepBtnState()) {
        return;
    }
    view()->endEditing(true);
    sendGetVerifyCodeCommand();
}

void ForgetPasswordViewController::sendGetVerifyCodeCommand() {
    // Copied into the callback, so the account stored is the one the code was requested for, even
    // if the field is edited while the request runs.
    const std::string number = numberEditField_->text();
    AccountForm::requestCode(*this, *nextButton_, number, AccountForm::kResetCode, [weak = AccountForm::weakScreen(this), number] {
        auto self = weak.lock();
        // A screen that is gone, or no longer in a navigation stack, drops the result: no account
        // is stored and nothing is pushed.
        if (!self || !self->navigationController()) {
            return;
        }
        // Set before the push, since the code screen reads it to resend and the reset request
        // sends it as the account.
        GlobalData::sharedInstance().resetAccount = number;
        self->navigationController()->pushViewController(std::make_shared<ForgetPasswordVerifyCodeViewController>(),
                                                         true);
    });
}

bool ForgetPasswordViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                           NSRange range,
                                                                                           const std::string& string) {
    return AccountForm::acceptsChange(*textField, range, string, kNumberLength);
}

}  // namespace quelto
