/*
 * Lays out the two number-pad rows and judges their contents by length and number format. Edits
 * run the owner's `changed` callback; the owner calls the check methods, which both answer and
 * recolour the buttons. The finishing check builds on the get-code check, so a code counts only
 * beside a usable number.
 */
#include "account/PhoneCodeFields.h"

#include "BaseUI-Kit/QVBtn.h"
#include "account/AccountForm.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "ui/NSStringDrawing.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kCodeRowHeight = 42;

}  // namespace

PhoneCodeFields::PhoneCodeFields(UIView& view, double top, UITextFieldDelegate* delegate,
                                 std::function<void(UITextField*)> changed) {
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    const auto addField = [&](std::shared_ptr<UITextField>& field, double fieldWidth, const std::string& placeholder) {
        field = std::make_shared<UITextField>();
        field->setKeyboardType(UIKeyboardType::NumberPad);
        AccountForm::setupField(*field, CGRectMake(AccountForm::kSideMargin, top, fieldWidth, kCodeRowHeight),
                                placeholder, delegate, view);
        field->addTarget(
            field.get(), [changed](UIControl* control) { changed(static_cast<UITextField*>(control)); },
            UIControlEventEditingChanged);
    };
    // The button takes its localized title's width plus 15, and the number field the rest less a
    // 10 pt gap. With 280 pt to share and a 75 pt title, the button gets 90 and the field 180.
    const double buttonWidth =
        NSStringDrawing::widthOfText(NSLocalizedString("REGISTER_GET_VERIFY_CODE"), UIFont::systemFontOfSize(15)) + 15;
    addField(numberEditField_, width - buttonWidth - 10, "REGISTER_EDIT_HINT");
    getVerifyCodeButton_ = AccountForm::insertButton(
        CGRectMake(AccountForm::kSideMargin + width - buttonWidth, top, buttonWidth, kCodeRowHeight),
        "REGISTER_GET_VERIFY_CODE", 15, view);
    // Needs the button, so it is created after it.
    countdown_ = std::make_unique<CodeCountdown>(*getVerifyCodeButton_, "REGISTER_GET_VERIFY_CODE",
                                                 "REGISTER_VERIFY_CODE_UPDATE");
    top += AccountForm::kRowStep;
    addField(verifyEditField_, width, "REGISTER_VERIFY_CODE_HINT");
    bottom_ = top + AccountForm::kRowStep;
}

// Any field other than the number field gets the code's limit of 6.
bool PhoneCodeFields::acceptsChange(UITextField* field, NSRange range, const std::string& replacement) const {
    return AccountForm::acceptsChange(*field, range, replacement,
                                      field == numberEditField_.get() ? kNumberLength : kCodeLength);
}

bool PhoneCodeFields::checkGetVerifyCodeBtnState() {
    const std::string& number = numberEditField_->text();
    const std::size_t length = UTF16::length(number);
    if (length == kNumberLength && QVUtils::isMobileNumber(number)) {
        AccountForm::setButtonActive(*getVerifyCodeButton_, true);
        return true;
    }
    if (length < kNumberLength) {
        AccountForm::setButtonActive(*getVerifyCodeButton_, false);
    }
    return false;
}

bool PhoneCodeFields::checkNextStepBtnState(UIButton& button) {
    // The length is tested first: with a code of 5 characters the number is not examined and the
    // get-code button keeps its colour.
    const bool possible = UTF16::length(verifyEditField_->text()) == kCodeLength && checkGetVerifyCodeBtnState();
    AccountForm::setButtonActive(button, possible);
    return possible;
}

}  // namespace quelto
