#pragma once
// Sign-up, step 1: the mobile number, an SMS code for a new account with a 60 s resend
// countdown, and the server's check of number and code, which opens step 2 with both.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "account/PhoneCodeFields.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class AttributedLabel;
class QVBtn;
class RegisterFillViewController;
class UITextField;

class RegisterVerifyViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kNumberLength = PhoneCodeFields::kNumberLength;
    static constexpr std::size_t kCodeLength = PhoneCodeFields::kCodeLength;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    UITextField* numberEditField() const { return fields_->numberEditField(); }
    UITextField* verifyEditField() const { return fields_->verifyEditField(); }
    QVBtn* getVerifyCodeButton() const { return fields_->getVerifyCodeButton(); }
    QVBtn* nextButton() const { return nextButton_.get(); }
    AttributedLabel* protocolLable() const { return protocolLable_.get(); }
    const CodeCountdown& countdown() const { return fields_->countdown(); }

    // Whether a code may be asked for, and whether the code may be checked; both recolour
    // their button.
    bool checkGetVerifyCodeBtnState();
    bool checkNextStepBtnState();
    void getVerifyCodeAction();
    void nextStepAction();

    bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField* textField, NSRange range, const std::string& string) override;

private:
    void setupUI();
    void textFieldDidChange(UITextField* textField);
    void sendGetVerifyCodeCommand();
    void getVerifyCodeSucceed();
    void sendCheckVerifyCodeCommand();
    void nextStep();

    std::unique_ptr<PhoneCodeFields> fields_;
    std::shared_ptr<AttributedLabel> protocolLable_;
    std::shared_ptr<QVBtn> nextButton_;
};

}  // namespace quelto
