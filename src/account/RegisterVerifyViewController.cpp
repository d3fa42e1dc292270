/*
 * Takes a phone number and its SMS code through two server calls and opens the next sign-up screen
 * when the second one accepts them. `setupUI` creates the shared field group and the buttons, and
 * edits in the fields come back to this screen to refresh the button states. The two actions test
 * those states again before sending. Answers reach the screen through a weak reference, so one
 * that arrives after it has closed is dropped.
 */
#include "account/RegisterVerifyViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "account/AccountForm.h"
#include "account/RegisterFillViewController.h"
#include "core/AnalyticsManager.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "people/QVUser.h"
#include "ui/AttributedLabel.h"
#include "ui/NSStringDrawing.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITextField.h"

namespace quelto {

void RegisterVerifyViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("REGISTER_TITLE"));
    view()->setBackgroundColor(UIColor::whiteColor());
    setupUI();
}

void RegisterVerifyViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, true, animated);
}

void RegisterVerifyViewController::setupUI() {
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    // Has to come first: the accessors for the two fields and the code button all go through
    // `fields_`, which is null until here.
    fields_ = std::make_unique<PhoneCodeFields>(*view(), AccountForm::firstRowTop(), this,
                                                [this](UITextField* field) { textFieldDidChange(field); });
    fields_->getVerifyCodeButton()->addTarget(this, &RegisterVerifyViewController::getVerifyCodeAction,
                                              UIControlEventTouchUpInside);
    const double top = fields_->bottom();

    const UIColor green = UIColor::fromRGB(46, 183, 144);
    protocolLable_ =
        AccountForm::insertAgreementLabel(CGPointMake(AccountForm::kSideMargin, top), width,
                                          QVColors::kLightGrey, green, green, *view());
    // The label's height is read only after it has been inserted, which is why the button follows
    // it. With the fields ending at 200 and a label 34 high, the button starts at 200 + 34 + 10 =
    // 244.
    const double labelHeight = protocolLable_->frame().size.height;

    nextButton_ = AccountForm::insertButton(
        CGRectMake(AccountForm::kSideMargin, top + labelHeight + 10, width, 50),
        "REGISTER_BUTTON_NEXT", 20, *view());
    nextButton_->addTarget(this, &RegisterVerifyViewController::nextStepAction,
                           UIControlEventTouchUpInside);
    AccountForm::endEditingOnTap(*view());
    numberEditField()->becomeFirstResponder();
}

bool RegisterVerifyViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    return fields_->acceptsChange(textField, range, string);
}

// The code button is rechecked only when the number changes; the next button is rechecked after an
// edit of either field.
void RegisterVerifyViewController::textFieldDidChange(UITextField* textField) {
    if (textField == numberEditField()) {
        checkGetVerifyCodeBtnState();
    }
    checkNextStepBtnState();
}

bool RegisterVerifyViewController::checkGetVerifyCodeBtnState() { return fields_->checkGetVerifyCodeBtnState(); }

bool RegisterVerifyViewController::checkNextStepBtnState() { return fields_->checkNextStepBtnState(*nextButton_); }

// Tests the state at the moment of the tap instead of relying on the button's last look; when no
// code may be asked for, the tap does nothing.
void RegisterVerifyViewController::getVerifyCodeAction() {
    if (!checkGetVerifyCodeBtnState()) {
        return;
    }
    view()->endEditing(true);
    sendGetVerifyCodeCommand();
}

void RegisterVerifyViewController::sendGetVerifyCodeCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    AccountForm::requestCode(*this, *nextButton_, numberEditField()->text(),
                             AccountForm::kSignUpCode, [weak = AccountForm::weakScreen(this)] {
                                 if (auto self = weak.lock()) {
                                     self->getVerifyCodeSucceed();
                                 }
                             });
    // Reported when the request is handed over, whatever its answer turns out to be. An attempt
    // without a network has returned earlier and isn't counted.
    AnalyticsManager::sharedInstance().phoneRegisterEvent(0);
}

// The countdown starts only here, on success, so a failed request doesn't make the user wait
// before trying again.
void RegisterVerifyViewController::getVerifyCodeSucceed() {
    QVUtils::showAlert(std::nullopt, NSLocalizedString("REGISTER_ALERT_GET_VERIFY_CODE_SUCCEED"));
    fields_->countdown().start();
}

void RegisterVerifyViewController::nextStepAction() {
    view()->endEditing(true);
    if (!checkNextStepBtnState()) {
        return;
    }
    sendCheckVerifyCodeCommand();
}

void RegisterVerifyViewController::sendCheckVerifyCodeCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    AccountForm::showProgressOver(*this, *nextButton_, "REGISTER_ALERT_CHECK_VERIFY_CODE");
    using Call = RestCall<QVRetrieveCodeResponse>;
    // The network was checked above, so the call skips its own check. The answer's content isn't
    // read: success alone opens the next screen.
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/verify_code/"),
                    .parameters = {{"account", numberEditField()->text()},
                                   {"code", verifyEditField()->text()},
                                   {"type", "1"},
                                   {"scope", "0"}},
                    .preset = NetWorkPreset::JSON,
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = AccountForm::weakScreen(this)](const Call::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // The progress is taken down before either outcome, so neither the next screen nor
                // the refusal appears with it still showing.
                AccountForm::hideProgressOver(*self, *self->nextButton_);
                if (result.success) {
                    self->nextStep();
                    return;
                }
                AccountForm::showRefusal(result, "REGISTER_ALERT_CODE_ERROR");
            },
    }
        .send();
    AnalyticsManager::sharedInstance().phoneRegisterEvent(1);
}

// Both values are set before the push, so the new screen has them by the time its view loads. The
// code goes along because the registration request sends it again. Without a navigation controller
// the new screen is released unused.
void RegisterVerifyViewController::nextStep() {
    auto fill = std::make_shared<RegisterFillViewController>();
    fill->setVerifyCode(verifyEditField()->text());
    fill->setAccountToRegister(numberEditField()->text());
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(fill), true);
    }
}

}  // namespace quelto
