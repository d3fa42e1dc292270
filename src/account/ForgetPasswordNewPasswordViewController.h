/*
 * Checks the two fields on each edit and keeps the finish button disabled until they agree. The
 * request also needs the account and code that steps 1 and 2 put in GlobalData, so this screen has
 * to come after them.
 */
#pragma once
// Password reset, step 3: the new password twice, then the reset request. Success hands the
// typed password to the login screen through GlobalData.resetPassword and resetSucceed.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class QVTextField;

class ForgetPasswordNewPasswordViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    QVTextField* passwordEditField() const { return passwordEditField_.get(); }
    QVTextField* repasswordEditField() const { return repasswordEditField_.get(); }
    QVBtn* displayPSDBtn() const { return displayPSDBtn_.get(); }
    QVBtn* finishButton() const { return finishButton_.get(); }

    void displayPasswordAction();
    // Sends without comparing the fields, so call it only when they match.
    void finishAction();

    bool textFieldShouldReturn(UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

private:
    // True when both fields hold the same text of at least 6 UTF-16 units.
    bool passwordsMatch() const;
    void checkFinishBtnState();
    void sendResetPasswordCommandToServer();

    // Created in viewDidLoad(); until then the accessors above return null.
    std::shared_ptr<QVTextField> passwordEditField_;
    std::shared_ptr<QVTextField> repasswordEditField_;
    std::shared_ptr<QVBtn> displayPSDBtn_;
    std::shared_ptr<QVBtn> finishButton_;
};

}  // namespace quelto
