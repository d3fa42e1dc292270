#pragma once
// Sets a new password for the signed-in user, giving the current one when the account has one
// (an account made with WeChat or QQ has none, so the same screen sets its first password).
// Passwords leave the device only as the Base64 text of their MD5 digest, and are never logged.
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "settings/BaseSetViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class QVTextField;

class CPasswordViewController : public BaseSetViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kMinLength = 6;
    static constexpr std::size_t kMaxTypedLength = 20;

    // Present only when the account had a password when the screen was built.
    QVTextField* previousPassword() const { return previousPassword_.get(); }
    QVTextField* newPassword() const { return newPassword_.get(); }
    QVBtn* rightItem() const { return rightItem_.get(); }
    QVBtn* displayPasswordButton() const { return displayPasswordButton_.get(); }

    void rightitemAction();
    void displayPasswordAction();

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

private:
    void setupUI() override;
    bool passwordsAreLongEnough() const;
    void sendChangePasswordCommand();

    std::shared_ptr<QVTextField> previousPassword_;
    std::shared_ptr<QVTextField> newPassword_;
    std::shared_ptr<QVBtn> rightItem_;
    std::shared_ptr<QVBtn> displayPasswordButton_;
};

}  // namespace quelto
