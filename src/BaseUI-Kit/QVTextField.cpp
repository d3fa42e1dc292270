#include "BaseUI-Kit/QVTextField.h"

#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"

namespace quelto {

QVTextField::QVTextField(CGRect frame) : UITextField(frame) { awakeFromNib(); }

void QVTextField::awakeFromNib() {
    password_.clear();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const UIView* sender = this;
    // The tokens are this field's, so neither callback outlives it.
    beginEditObserver_ = center.addObserver(UITextFieldTextDidBeginEditingNotification, sender,
                                            [this](const Notification&) { textFieldDidBeginEditing(); });
    endEditObserver_ = center.addObserver(UITextFieldTextDidEndEditingNotification, sender,
                                          [this](const Notification&) { password_ = text(); });
}

void QVTextField::textFieldDidBeginEditing() {
    if (!isSecureTextEntry()) {
        return;
    }
    // Typed back in, so the next keystrokes add to the old password instead of replacing it.
    setText("");
    insertText(password_);
}

void QVTextField::setSecureTextEntry(bool secure) {
    const bool hadKeyboard = isFirstResponder();
    resignFirstResponder();
    UITextField::setSecureTextEntry(secure);
    if (hadKeyboard) {
        becomeFirstResponder();
    }
}

}  // namespace quelto
