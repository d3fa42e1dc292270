/*
 * Collects the SMS code and passes it on without asking the server about it. Each edit runs
 * checkNextStepBtnState(), which tests only the length; nextStepAction() tests it again, stores
 * the code in GlobalData and pushes the new-password screen. Resending uses the account that step
 * 1 stored, and a CodeCountdown keeps the resend button disabled between codes. That countdown
 * starts when the view loads and again after each resend that succeeds.
 */
#include "account/ForgetPasswordVerifyCodeViewController.h"

#include "account/AccountForm.h"
#include "account/ForgetPasswordNewPasswordViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"

#include "BaseUI-Kit/QVBtn.h"

namespace quelto {

namespace {


}  // namespace

void ForgetPasswordVerifyCodeViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("FORGET_CODE_TITLE"));
    view()->setBackgroundColor(UIColor::whiteColor());
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    const double top = AccountForm::firstRowTop();
    auto tip = QVUtils::insertLabel(CGRectMake(AccountForm::kSideMargin, top, width, 20),
                                    NSLocalizedString("FORGET_CODE_TIP_LABLE"), view());
    tip->setFont(UIFont::systemFontOfSize(15));
    tip->setTextColor(UIColor::colorWithRed(0.78, 0.78, 0.80, 1));

    // Wide enough for the countdown's titles too, which are longer than the resend title.
    const double buttonWidth = CodeCountdown::widestTitleWidth("FORGET_CODE_VERIFY_CODE_RESEND",
                                                               "FORGET_CODE_VERIFY_CODE_UPDATE",
                                                               UIFont::systemFontOfSize(15)) +
                               15;
    // The tip label is 20 high and the code row starts 30 below it.
    const double rowTop = top + 20 + 30;
    // The field and the resend button share one row. The button takes its measured width at the
    // right edge, and the field gets the rest less a gap of 10, so longer countdown titles make
    // the field narrower.
    verifyEditField_ = std::make_shared<UITextField>();
    verifyEditField_->setKeyboardType(UIKeyboardType::NumberPad);
    AccountForm::setupField(
        *verifyEditField_,
        CGRectMake(AccountForm::kSideMargin, rowTop, width - buttonWidth - 10, 42),
        "FORGET_CODE_VERIFY_CODE_HINT", this, *view());
    verifyEditField_->addTarget(this, [this](UIControl*) { checkNextStepBtnState(); }, UIControlEventEditingChanged);
    getVerifyCodeButton_ = AccountForm::insertButton(
        CGRectMake(AccountForm::kSideMargin + width - buttonWidth, rowTop, buttonWidth, 42),
        "FORGET_CODE_VERIFY_CODE_RESEND", 15, *view());
    AccountForm::setButtonActive(*getVerifyCodeButton_, true);
    getVerifyCodeButton_->addTarget(this, &ForgetPasswordVerifyCodeViewController::getVerifyCodeAction,
                                    UIControlEventTouchUpInside);
    nextButton_ =
        AccountForm::insertButton(CGRectMake(AccountForm::kSideMargin, rowTop + 42 + 52, width, 50),
                                  "FORGET_BUTTON_NEXT", 20, *view());
    nextButton_->addTarget(this, &ForgetPasswordVerifyCodeViewController::nextStepAction, UIControlEventTouchUpInside);
    AccountForm::endEditingOnTap(*view());

    // The number screen has just sent a code.
    countdown_ = std::make_unique<CodeCountdown>(*getVerifyCodeButton_, "FORGET_CODE_VERIFY_CODE_RESEND",
                                                 "FORGET_CODE_VERIFY_CODE_UPDATE");
    // The countdown keeps a plain reference to the resend button, so it is created after the
    // button. In the class it is declared after the button too, and is therefore destroyed before
    // it.
    countdown_->start();
}

void ForgetPasswordVerifyCodeViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, true, false);
}

// The countdown restarts only in the callback, so a request that fails does not make the user wait
// 60 seconds before trying again. The callback holds the screen weakly and does nothing once it is
// gone.
void ForgetPasswordVerifyCodeViewController::getVerifyCodeAction() {
    AccountForm::requestCode(*this, *getVerifyCodeButton_, GlobalData::sharedInstance().resetAccount.value_or(""),
                             AccountForm::kResetCode, [weak = AccountForm::weakScreen(this)] {
                                      if (auto self = weak.lock()) {
                                          self->countdown_->start();
                                      }
                                  });
}

// Sets the button's look and also returns the answer, so the edit handler and nextStepAction()
// share one rule: exactly 6 UTF-16 units, so 5 are too few. What the characters are is not tested
// here.
bool ForgetPasswordVerifyCodeViewController::checkNextStepBtnState() {
    const bool possible = UTF16::length(verifyEditField_->text()) == kCodeLength;
    AccountForm::setButtonActive(*nextButton_, possible);
    return possible;
}

void ForgetPasswordVerifyCodeViewController::nextStepAction() {
    if (!checkNextStepBtnState()) {
        return;
    }
    // Stored before the push, because the next screen reads it from GlobalData when it sends the
    // reset. Going back and entering another code overwrites it.
    GlobalData::sharedInstance().resetVerifyCode = verifyEditField_->text();
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<ForgetPasswordNewPasswordViewController>(), true);
    }
}

bool ForgetPasswordVerifyCodeViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    // The typing limit equals the required length, so a full field is also one that can go on.
    return AccountForm::acceptsChange(*textField, range, string, kCodeLength);
}

}  // namespace quelto
