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

namespace {

constexpr double kRowHeight = 42;

}  // namespace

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
    double top = AccountForm::firstRowTop();
    const auto addField = [&](std::shared_ptr<UITextField>& field, double fieldWidth,
                              const std::string& placeholder) {
        field = std::make_shared<UITextField>();
        field->setKeyboardType(UIKeyboardType::NumberPad);
        AccountForm::setupField(*field,
                                CGRectMake(AccountForm::kSideMargin, top, fieldWidth, kRowHeight),
                                placeholder, this, *view());
        field->addTarget(
            this,
            [this](UIControl* control) { textFieldDidChange(static_cast<UITextField*>(control)); },
            UIControlEventEditingChanged);
    };
    const std::string getCode = NSLocalizedString("REGISTER_GET_VERIFY_CODE");
    const double buttonWidth =
        NSStringDrawing::widthOfText(getCode, UIFont::systemFontOfSize(15)) + 15;
    addField(numberEditField_, width - buttonWidth - 10, "REGISTER_EDIT_HINT");
    getVerifyCodeButton_ = AccountForm::insertButton(
        CGRectMake(AccountForm::kSideMargin + width - buttonWidth, top, buttonWidth, kRowHeight),
        "REGISTER_GET_VERIFY_CODE", 15, *view());
    getVerifyCodeButton_->addTarget(this, &RegisterVerifyViewController::getVerifyCodeAction,
                                    UIControlEventTouchUpInside);
    countdown_ = std::make_unique<CodeCountdown>(*getVerifyCodeButton_, "REGISTER_GET_VERIFY_CODE",
                                                 "REGISTER_VERIFY_CODE_UPDATE");
    top += AccountForm::kRowStep;
    addField(verifyEditField_, width, "REGISTER_VERIFY_CODE_HINT");
    top += AccountForm::kRowStep;

    const UIColor green = UIColor::fromRGB(46, 183, 144);
    protocolLable_ =
        AccountForm::insertAgreementLabel(CGPointMake(AccountForm::kSideMargin, top), width,
                                          QVColors::kLightGrey, green, green, *view());
    const double labelHeight = protocolLable_->frame().size.height;

    nextButton_ = AccountForm::insertButton(
        CGRectMake(AccountForm::kSideMargin, top + labelHeight + 10, width, 50),
        "REGISTER_BUTTON_NEXT", 20, *view());
    nextButton_->addTarget(this, &RegisterVerifyViewController::nextStepAction,
                           UIControlEventTouchUpInside);
    AccountForm::endEditingOnTap(*view());
    numberEditField_->becomeFirstResponder();
}

bool RegisterVerifyViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    return AccountForm::acceptsChange(
        *textField, range, string,
        textField == numberEditField_.get() ? kNumberLength : kCodeLength);
}

void RegisterVerifyViewController::textFieldDidChange(UITextField* textField) {
    if (textField == numberEditField_.get()) {
        checkGetVerifyCodeBtnState();
    }
    checkNextStepBtnState();
}

bool RegisterVerifyViewController::checkGetVerifyCodeBtnState() {
    const std::string& number = numberEditField_->text();
    const std::size_t length = UTF16::length(number);
    if (length == kNumberLength && QVUtils::isMobileNumber(number)) {
        AccountForm::setButtonActive(*getVerifyCodeButton_, true);
        return true;
    }
    // Eleven characters that are no mobile number leave the colour as it was.
    if (length < kNumberLength) {
        AccountForm::setButtonActive(*getVerifyCodeButton_, false);
    }
    return false;
}

bool RegisterVerifyViewController::checkNextStepBtnState() {
    const bool possible =
        UTF16::length(verifyEditField_->text()) == kCodeLength && checkGetVerifyCodeBtnState();
    AccountForm::setButtonActive(*nextButton_, possible);
    return possible;
}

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
    AccountForm::requestCode(*this, *nextButton_, numberEditField_->text(),
                             AccountForm::kSignUpCode, [weak = AccountForm::weakScreen(this)] {
                                 if (auto self = weak.lock()) {
                                     self->getVerifyCodeSucceed();
                                 }
                             });
    AnalyticsManager::sharedInstance().phoneRegisterEvent(0);
}

void RegisterVerifyViewController::getVerifyCodeSucceed() {
    QVUtils::showAlert(std::nullopt, NSLocalizedString("REGISTER_ALERT_GET_VERIFY_CODE_SUCCEED"));
    countdown_->start();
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
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/verify_code/"),
                    .parameters = {{"account", numberEditField_->text()},
                                   {"code", verifyEditField_->text()},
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

void RegisterVerifyViewController::nextStep() {
    auto fill = std::make_shared<RegisterFillViewController>();
    fill->setVerifyCode(verifyEditField_->text());
    fill->setAccountToRegister(numberEditField_->text());
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(fill), true);
    }
}

}  // namespace quelto
