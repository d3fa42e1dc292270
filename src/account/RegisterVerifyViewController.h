#pragma once
// Sign-up, step 1: the mobile number, an SMS code for a new account with a 60 s resend
// countdown, and the server's check of number and code, which opens step 2 with both.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "account/CodeCountdown.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class AttributedLabel;
class QVBtn;
class RegisterFillViewController;
class UITextField;

class RegisterVerifyViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kNumberLength = 11;
    static constexpr std::size_t kCodeLength = 6;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    UITextField* numberEditField() const { return numberEditField_.get(); }
    UITextField* verifyEditField() const { return verifyEditField_.get(); }
    QVBtn* getVerifyCodeButton() const { return getVerifyCodeButton_.get(); }
    QVBtn* nextButton() const { return nextButton_.get(); }
    AttributedLabel* protocolLable() const { return protocolLable_.get(); }
    const CodeCountdown& countdown() const { return *countdown_; }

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

    std::shared_ptr<UITextField> numberEditField_;
    std::shared_ptr<UITextField> verifyEditField_;
    std::shared_ptr<AttributedLabel> protocolLable_;
    std::shared_ptr<QVBtn> getVerifyCodeButton_;
    std::shared_ptr<QVBtn> nextButton_;
    std::unique_ptr<CodeCountdown> countdown_;
};

}  // namespace quelto
