#pragma once
// Password reset, step 1: the mobile number, for which the server sends an SMS code. On
// success the number goes to GlobalData.resetAccount and the code screen opens.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class UITextField;

class ForgetPasswordViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    UITextField* numberEditField() const { return numberEditField_.get(); }
    QVBtn* nextButton() const { return nextButton_.get(); }

    bool checkNextStepBtnState();
    void nextStepAction();

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

private:
    void sendGetVerifyCodeCommand();

    std::shared_ptr<UITextField> numberEditField_;
    std::shared_ptr<QVBtn> nextButton_;
};

}  // namespace quelto
