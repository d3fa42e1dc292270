#pragma once
// Password reset, step 2: the 6-digit SMS code, with a 60 s resend countdown that starts at
// once, since step 1 has just sent a code. The code goes to GlobalData.resetVerifyCode; the
// server checks it only with the reset itself.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "account/CodeCountdown.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class UITextField;

class ForgetPasswordVerifyCodeViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kCodeLength = 6;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    UITextField* verifyEditField() const { return verifyEditField_.get(); }
    QVBtn* getVerifyCodeButton() const { return getVerifyCodeButton_.get(); }
    QVBtn* nextButton() const { return nextButton_.get(); }
    const CodeCountdown& countdown() const { return *countdown_; }

    bool checkNextStepBtnState();
    void getVerifyCodeAction();
    void nextStepAction();

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

private:
    std::shared_ptr<UITextField> verifyEditField_;
    std::shared_ptr<QVBtn> getVerifyCodeButton_;
    std::shared_ptr<QVBtn> nextButton_;
    std::unique_ptr<CodeCountdown> countdown_;
};

}  // namespace quelto
