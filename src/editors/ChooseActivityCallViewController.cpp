/*
 * Puts one phone number into a text field and gives the edited text to a callback. Every change
 * first goes through the length limit, then decides whether the save button is enabled. The save
 * button and the return key share one exit, which ends editing, calls the handler when one is set
 * and then finishes the page.
 */
#include "editors/ChooseActivityCallViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "foundation/UTF16.h"
#include "ui/UITextField.h"

namespace quelto {

void ChooseActivityCallViewController::configureField(UITextField& field) {
    field.setKeyboardType(UIKeyboardType::PhonePad);
    field.setText(callNumber_);
}

void ChooseActivityCallViewController::viewDidLoad() {
    QVFieldPageViewController::viewDidLoad();
    saveBtn()->setTitleColor(QVColors::kLightGrey, UIControlStateDisabled);
    checkPhoneNumber();
}

void ChooseActivityCallViewController::textFieldDidChange() {
    QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxLength), field());
    checkPhoneNumber();
}

void ChooseActivityCallViewController::checkPhoneNumber() {
    const std::string& text = field()->text();
    // Counted after trimming: a seven-digit number disables the button and an eight-digit one
    // enables it.
    saveBtn()->setEnabled(text.empty() || UTF16::length(QVUtils::trimmedWhiteSpace(text)) >= kMinLength);
}

// The return key saves whatever the field holds, as the platform's did.
bool ChooseActivityCallViewController::textFieldShouldReturn(UITextField* /*textField*/) {
    handBack();
    return true;
}

void ChooseActivityCallViewController::saveAction() { handBack(); }

void ChooseActivityCallViewController::handBack() {
    view()->endEditing(true);
    if (numberHandle_) {
        numberHandle_(QVUtils::trimmedWhiteSpace(field()->text()));
    }
    finish();
}

}  // namespace quelto
