/*
 * Edits a people limit as text and hands it back as a number. An edit is checked before it goes in
 * and cut again afterwards, and saving parses the text with leadingCount. Zero stands for an empty
 * field in both directions.
 */
#include "editors/ChooseActivityMemberViewController.h"

#include <cctype>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "ui/UITextField.h"

namespace quelto {

void ChooseActivityMemberViewController::configureField(UITextField& field) {
    field.setKeyboardType(UIKeyboardType::NumberPad);
    field.setText(memberCount_ != 0 ? std::to_string(memberCount_) : "");
}

// The check adds the replacement to the whole text, whatever it replaces, so a full field
// takes nothing more; a line break always passes and the cut after the change applies.
bool ChooseActivityMemberViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange /*range*/, const std::string& string) {
    if (string.find('\n') != std::string::npos) {
        return true;
    }
    return UTF16::length(QVUtils::trimmed(textField->text() + string)) <= kMaxDigits;
}

void ChooseActivityMemberViewController::textFieldDidChange() {
    QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxDigits), field());
}

std::int32_t ChooseActivityMemberViewController::leadingCount(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    // Wider than the result, so the range check comes before any overflow: value is at most
    // INT32_MAX when the next digit is added. "12ab" gives 12 and "2147483648" gives 0.
    std::int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) {
            return 0;
        }
    }
    return static_cast<std::int32_t>(value);
}

void ChooseActivityMemberViewController::saveAction() {
    view()->endEditing(true);
    const std::string text = field()->text();
    // The refusal leaves the page open with the text unchanged, and the handler is not called.
    if (text == "1") {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ACTIVITY_INVALID_ONE_PEOPLE_COUNT"));
        return;
    }
    if (memberHandle_) {
        memberHandle_(leadingCount(text));
    }
    finish();
}

}  // namespace quelto
