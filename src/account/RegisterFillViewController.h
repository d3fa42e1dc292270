#pragma once
// Sign-up, step 2: an optional avatar (album or camera, cropped to a circle), the nickname and
// the password; then the account is made, and its one answer, read both as the new user and
// as its token, becomes the signed-in state. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "account/AvatarPicker.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class QVImageView;
class QVTextField;
class QVToken;
class QVUser;
class UIImage;
class UIImagePickerController;
class UILabel;
class UITextField;
struct UIImagePickerInfo;

class RegisterFillViewController : public QVBaseViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kNicknameMaxLength = 12;
    static constexpr std::size_t kNicknameMinLength = 2;
    static constexpr std::size_t kPasswordMinLength = 6;
    static constexpr std::size_t kPasswordMaxLength = 20;
    // Where the view moves while a field is edited on a small screen.
    static constexpr double kRaisedTop = -56;

    void setAccountToRegister(std::string account) { accountToRegister_ = std::move(account); }
    void setVerifyCode(std::string code) { verifyCode_ = std::move(code); }
    const std::string& accountToRegister() const { return accountToRegister_; }
    const std::string& verifyCode() const { return verifyCode_; }

    void viewDidLoad() override;

    UITextField* nickNameEditField() const { return nickNameEditField_.get(); }
    QVTextField* passwordEditField() const { return passwordEditField_.get(); }
    QVBtn* displayPSDBtn() const { return displayPSDBtn_.get(); }
    QVBtn* finishButton() const { return finishButton_.get(); }
    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* maskImageLable() const { return maskImageLable_.get(); }
    UIImagePickerController* imagePickerController() const { return avatarPicker_->imagePickerController(); }
    const std::shared_ptr<UIImage>& clipAvatarImage() const { return clipAvatarImage_; }

    void modifyAvatar();
    void displayPasswordAction();
    void finishAction();

    // The fields' delegate.
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField* textField, NSRange range, const std::string& string) override;

private:
    void setupUI();
    void setupAvatar(double top);
    void textFieldDidChange(UITextField* textField);
    bool movesViewForKeyboard() const;
    void moveViewTo(double top);
    void viewDown();
    void avatarPicked(std::shared_ptr<UIImage> picture);
    std::string trimmedNickname() const;
    void sendRegisterCommandToServer();
    void registerFinishAction(std::shared_ptr<QVToken> token, const QVUser& user);

    std::string accountToRegister_;
    std::string verifyCode_;
    std::shared_ptr<UITextField> nickNameEditField_;
    std::shared_ptr<QVTextField> passwordEditField_;
    std::shared_ptr<QVBtn> displayPSDBtn_;
    std::shared_ptr<QVBtn> finishButton_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> maskImageLable_;
    std::unique_ptr<AvatarPicker> avatarPicker_;
    std::shared_ptr<UIImage> clipAvatarImage_;
    // The view's top before its first lift; a top of 0 is a top like any other.
    std::optional<double> viewTopPos_;
};

}  // namespace quelto
