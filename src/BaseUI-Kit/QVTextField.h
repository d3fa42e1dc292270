#pragma once
// The password field. The platform clears a masked field when the user types again after the
// field lost and regained the keyboard, and it drops the keyboard when masking is switched;
// this field keeps the text across both: it saves the text when editing ends, puts it back
// when editing begins again while masked, and switches masking without losing the keyboard.
//
// Its two broadcast registrations belong to it and end with it.

#include <string>

#include "foundation/ObserverToken.h"
#include "ui/UITextField.h"

namespace quelto {

class QVTextField : public UITextField {
public:
    explicit QVTextField(CGRect frame = CGRectZero);

    const std::string& password() const { return password_; }
    void setPassword(std::string password) { password_ = std::move(password); }

    void awakeFromNib();
    void setSecureTextEntry(bool secure) override;

private:
    void textFieldDidBeginEditing();

    std::string password_;
    ObserverToken beginEditObserver_;
    ObserverToken endEditObserver_;
};

}  // namespace quelto
