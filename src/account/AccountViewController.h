#pragma once
// The login screen the main screen pushes while nobody is signed in: the phone number and
// password fields, the phone login by the OAuth2 password grant, then the own profile, and
// only then the login flag that makes the main screen close this screen. It also takes back
// the number and new password of a password reset. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class ForgetPasswordViewController;
class QVToken;
class QVUser;
class RegisterVerifyViewController;
class ThirdPartyRegisteredViewController;
class QVTextField;
class UIButton;
class UITextField;

class AccountViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kPhoneMaxLength = 11;
    static constexpr std::size_t kPasswordMinLength = 6;
    static constexpr std::size_t kPasswordMaxLength = 20;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The login screen cannot be left backwards.
    void cancelAction() override;

    UITextField* accountField() const { return accountField_.get(); }
    QVTextField* passwordField() const { return passwordField_.get(); }
    UIButton* loginBtn() const { return loginBtn_.get(); }
    UIButton* registerBtn() const { return registerBtn_.get(); }
    UIButton* wechatBtn() const { return wechatBtn_.get(); }
    UIButton* qqBtn() const { return qqBtn_.get(); }
    UIButton* forgetPasswordBtn() const { return forgetPasswordBtn_.get(); }

    void loginAction();
    // Opens the first step of the sign-up; also the sign-up button of the introduction pages.
    void registerAction();
    // Opens the first step of the password reset.
    void forgetPasswordAction();
    void sendLoginCommandToServer();
    // The last step of every login on this screen: the own profile, then the login flag.
    void sendGetProfileCommandToServer();
    // WeChat and QQ: the social-login service authorises the account, the server gives the
    // token of the account linked to it, or the sign-up starts when there is none.
    void wechatLoginAction();
    void qqLoginAction();
    // `platform`: 0 WeChat, 1 QQ.
    void sendThirdPartyLoginCommandToServer(unsigned platform, std::shared_ptr<QVUser> userInfo);
    // Opens the welcome page of a sign-up with the social account.
    void thirdPartyRegisterAction(std::shared_ptr<QVUser> account);

    // The fields' delegate.
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldReturn(UITextField* textField) override;

private:
    void setupViews();
    void setupInputBox(double top);
    void setupLinks(double top);
    void setupThirdParty(double top);
    void endEditState();
    void movePage(double offset);
    bool movesPageForKeyboard() const;
    void showLoginProgress(const std::string& key);
    void hideLoginProgress();
    void loginFailed(const std::string& key);
    void initKVO();
    void resetPasswordSucceed();
    void thirdPartyLogin(unsigned platform);
    void tokenReceived(std::shared_ptr<QVToken> token);

    std::shared_ptr<UITextField> accountField_;
    std::shared_ptr<QVTextField> passwordField_;
    std::shared_ptr<UIButton> loginBtn_;
    std::shared_ptr<UIButton> registerBtn_;
    std::shared_ptr<UIButton> forgetPasswordBtn_;
    std::shared_ptr<UIButton> wechatBtn_;
    std::shared_ptr<UIButton> qqBtn_;
    std::shared_ptr<RegisterVerifyViewController> registerViewController_;
    std::shared_ptr<ThirdPartyRegisteredViewController> thirdPartyRegisteredViewController_;
    std::shared_ptr<ForgetPasswordViewController> forgetPasswordViewController_;
};

}  // namespace quelto
