#pragma once
// The last page of a WeChat or QQ sign-up: a phone number and an SMS code for it (with the 60 s
// resend countdown), then the new account, linked to the social account, made and signed in.
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "account/PhoneCodeFields.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class QVThirdData;
class QVUser;
class UITextField;

class ThirdPartyRegisterVerifyViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    // The scope of a code asked for a phone number after a social sign-in.
    static constexpr std::uint32_t kCodeScope = 2;

    const std::shared_ptr<QVUser>& thirdPartyAccount() const { return thirdPartyAccount_; }
    void setThirdPartyAccount(std::shared_ptr<QVUser> account) { thirdPartyAccount_ = std::move(account); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    UITextField* numberEditField() const { return fields_->numberEditField(); }
    UITextField* verifyEditField() const { return fields_->verifyEditField(); }
    QVBtn* getVerifyCodeButton() const { return fields_->getVerifyCodeButton(); }
    QVBtn* finishButton() const { return finishButton_.get(); }
    const CodeCountdown& countdown() const { return fields_->countdown(); }

    bool checkGetVerifyCodeBtnState();
    bool checkFinishBtnState();
    void getVerifyCodeAction();
    void nextStepAction();
    // `platform`: 0 WeChat, 1 QQ.
    void sendThirdPartyRegisterCommand(unsigned platform);
    void registerFinishAction(const QVThirdData& data, const QVUser& user);

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

    // Whether the social account's avatar address may be sent: "http://" or "https://", then
    // letters, digits, "_", "-" and "|", then one or more parts, each a ".", "/" or "|" followed
    // by letters, digits and "_" only or by "-", "|" and "_" only. Linear in the address.
    static bool isSendableAvatarURL(const std::string& url);

private:
    void setupUI();
    void textFieldDidChange(UITextField* textField);
    void sendRegisterEvent(std::int64_t step) const;

    std::shared_ptr<QVUser> thirdPartyAccount_;
    std::unique_ptr<PhoneCodeFields> fields_;
    std::shared_ptr<QVBtn> finishButton_;
};

}  // namespace quelto
