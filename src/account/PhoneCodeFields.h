#pragma once
// The phone number and SMS code rows of the sign-up screens: the number field with the
// get-code button and its resend countdown at its right, the code field 52 pt below, their
// length limits and the rules that colour the get-code and the finishing buttons. The screen
// owns it and is the fields' delegate.

#include <cstddef>
#include <memory>
#include <string>

#include "account/CodeCountdown.h"
#include "foundation/NSRange.h"

namespace quelto {

class QVBtn;
class UIButton;
class UITextField;
class UITextFieldDelegate;
class UIView;

class PhoneCodeFields {
public:
    static constexpr std::size_t kNumberLength = 11;
    static constexpr std::size_t kCodeLength = 6;

    // The rows from `top` down, 42 pt high, inside the side margins of `view`. `changed` runs
    // after every edit of either field.
    PhoneCodeFields(UIView& view, double top, UITextFieldDelegate* delegate,
                    std::function<void(UITextField*)> changed);

    UITextField* numberEditField() const { return numberEditField_.get(); }
    UITextField* verifyEditField() const { return verifyEditField_.get(); }
    QVBtn* getVerifyCodeButton() const { return getVerifyCodeButton_.get(); }
    CodeCountdown& countdown() const { return *countdown_; }
    // The top of the row under the code field.
    double bottom() const { return bottom_; }

    // Whether the number can be sent a code: 11 characters that make a mobile number. Orange
    // then; grey with 10 or fewer; 11 that are no mobile number leave the colour as it was.
    bool checkGetVerifyCodeBtnState();
    // Whether the code can be checked (6 characters and a number that can be sent a code);
    // colours `button`.
    bool checkNextStepBtnState(UIButton& button);
    // The fields' limits; a change with a line break always goes through.
    bool acceptsChange(UITextField* field, NSRange range, const std::string& replacement) const;

private:
    std::shared_ptr<UITextField> numberEditField_;
    std::shared_ptr<UITextField> verifyEditField_;
    std::shared_ptr<QVBtn> getVerifyCodeButton_;
    std::unique_ptr<CodeCountdown> countdown_;
    double bottom_ = 0;
};

}  // namespace quelto
