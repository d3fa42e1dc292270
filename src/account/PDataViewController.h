#pragma once
// The profile editor: the signed-in user's avatar, nickname, signature, gender, location and
// birthday, with the phone number shown, saved with one request (a new avatar is uploaded
// first, in two steps, and the profile then carries its address). The save button is on only
// while something changed and the phone is a mobile number. A successful save merges the
// answer into the signed-in user, saves the sign-in state and closes the editor. Main thread
// only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/GenderSelectDelegate.h"
#include "foundation/Clock.h"
#include "publishing/LocationChooseDelegate.h"
#include "settings/BaseSetViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class AvatarPicker;
class QVBtn;
class QVImageView;
class UIImage;
class UIImagePickerController;
class UIScrollView;
class UITextField;
class UIView;

class PDataViewController : public BaseSetViewController,
                            public UITextFieldDelegate,
                            public GenderSelectDelegate,
                            public LocationChooseDelegate {
public:
    static constexpr std::size_t kNicknameLimit = 12;
    static constexpr std::size_t kSignLimit = 30;
    static constexpr std::size_t kPhoneLimit = 11;
    static constexpr std::size_t kNicknameMinLength = 2;
    static constexpr std::int64_t kNicknameTag = 0;
    static constexpr std::int64_t kSignTag = 1;
    static constexpr std::int64_t kPhoneTag = 2;

    PDataViewController();
    ~PDataViewController() override;

    void viewDidLoad() override;

    UITextField* nicknameText() const { return nicknameText_.get(); }
    UITextField* signText() const { return signText_.get(); }
    UITextField* genderText() const { return genderText_.get(); }
    UITextField* locationText() const { return locationText_.get(); }
    UITextField* birthdayText() const { return birthdayText_.get(); }
    UITextField* phoneText() const { return phoneText_.get(); }
    QVImageView* userImage() const { return userImage_.get(); }
    QVBtn* rightItem() const { return rightItem_.get(); }
    UIScrollView* scrollView() const { return scrollView_.get(); }
    bool isChangeImage() const { return isChangeImage_; }
    std::int64_t genderID() const { return genderID_; }
    UIImagePickerController* imagePickerController() const;
    // The rows by their label key ("SETTING_PHOTO", "PERSONAL_GENDER", ...), for taps.
    UIView* rowNamed(const std::string& labelKey) const;

    // The save button: enabled while something changed and the phone is a mobile number.
    void changeStatusOfRightitem();
    void rightitemAction();
    // The birthday picker's answer.
    void datePickerDoneWithDate(Date date, UIView* element);

    void genderDidSelect(const std::string& gender, std::int64_t index) override;
    bool genderShouldSelec(const std::string& gender) override;
    void locationDidSelect(const std::string& location) override;

    void textFieldDidBeginEditing(UITextField* textField) override;
    void textFieldDidEndEditing(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;

private:
    void setupUI() override;
    double insertPhotoRow(double top);
    double insertFieldRow(double top, const std::string& labelKey, std::shared_ptr<UITextField>& field,
                          const std::optional<std::string>& value, std::function<void()> tapped, bool arrow);
    void styleEditableField(UITextField& field, std::int64_t tag);
    void textFieldSubsting(UITextField* textField);
    bool somethingChanged() const;
    void selectAvatar();
    void avatarPicked(std::shared_ptr<UIImage> picture);
    void selectGender();
    void selectLocation();
    void selectBirthday();
    void uploadAvatarThenSave();
    void sendSaveProfileCommand(const std::optional<std::string>& iconURL);
    void showFailure();
    template <class Action>
    std::function<void()> weakAction(Action action);

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UITextField> nicknameText_;
    std::shared_ptr<UITextField> signText_;
    std::shared_ptr<UITextField> genderText_;
    std::shared_ptr<UITextField> locationText_;
    std::shared_ptr<UITextField> birthdayText_;
    std::shared_ptr<UITextField> phoneText_;
    std::shared_ptr<QVImageView> userImage_;
    std::shared_ptr<QVBtn> rightItem_;
    std::unique_ptr<AvatarPicker> avatarPicker_;
    std::shared_ptr<UIImage> avatarPicture_;
    bool isChangeImage_ = false;
    std::int64_t genderID_ = 0;
};

}  // namespace quelto
