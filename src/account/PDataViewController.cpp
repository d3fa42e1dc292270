/*
 * Builds a column of named rows from the signed-in user's data and keeps the edits in the text
 * fields, genderID_ and avatarPicture_ until saving. Typing, the choosers, the date picker and the
 * avatar picker all end in changeStatusOfRightitem, which compares the edits with the user and
 * sets the save button. Saving runs from rightitemAction, through the upload if a picture was
 * picked, to sendSaveProfileCommand, whose successful answer is copied into the signed-in user
 * before the screen closes. Row taps hold the screen weakly, while the network callbacks hold it
 * strongly until they have run.
 */
#include "account/PDataViewController.h"

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "account/AccountForm.h"
#include "account/AvatarPicker.h"
#include "account/GenderViewController.h"
#include "account/SettingsPage.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/UTF16.h"
#include "media/QVMediaFile.h"
#include "media/QVMediaFileUpload.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "publishing/LocationChooseViewController.h"
#include "settings/SettingNavigationBar.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kPhotoRowTop = 15;
constexpr double kPhotoRowHeight = 52;
constexpr double kAvatarSide = 46;
constexpr double kArrowWidth = 33;
// Where the text field starts in its row; the space to the left is for the label.
constexpr double kFieldLeft = 100;
constexpr double kBottomMargin = 30;
// The registration's own id for the one file.
constexpr std::int64_t kAvatarFileID = 1;


// A user field that is absent never equals a field's text.
bool differs(const UITextField& field, const std::optional<std::string>& value) {
    return !value || field.text() != *value;
}

}  // namespace

PDataViewController::PDataViewController() = default;

// Defined here, where AvatarPicker is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
PDataViewController::~PDataViewController() = default;

// Wraps a member function as a row's tap action. The row belongs to the scroll view and so to this
// screen; a strong capture would make a cycle that keeps the screen alive. A tap after the screen
// has gone does nothing.
template <class Action>
std::function<void()> PDataViewController::weakAction(Action action) {
    return [weak = AccountForm::weakScreen(this), action] {
        if (auto self = weak.lock()) {
            ((*self).*action)();
        }
    };
}

void PDataViewController::viewDidLoad() {
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    // Set before setupUI runs, because that ends by comparing genderID_ with the user's code. Left
    // at 0, it would make a user with code 1 look edited at once.
    genderID_ = user->genderCode();
    avatarPicker_ = std::make_unique<AvatarPicker>(
        *this, [this](std::shared_ptr<UIImage> picture) { avatarPicked(std::move(picture)); });
    BaseSetViewController::viewDidLoad();
}

// Needs viewDidLoad to have run, since the picker is created there.
UIImagePickerController* PDataViewController::imagePickerController() const {
    return avatarPicker_->imagePickerController();
}

// Creates the button first, then the rows from top to bottom, each insert returning the top of the
// next row. The fields are styled once they exist, and the button state comes last because it
// reads the fields.
void PDataViewController::setupUI() {
    const auto bar = insertSettingNavigationBar(NSLocalizedString("SETTING_CHANGE_PERSON_DATA"));
    rightItem_ = SettingsPage::insertBarButton(*bar, "SETTING_FINISH");
    rightItem_->addTarget(this, &PDataViewController::rightitemAction, UIControlEventTouchUpInside);

    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(
        CGRectMake(0, SettingsPage::kBarHeight, size.width, size.height - SettingsPage::kBarHeight));
    scrollView_->setBounces(true);
    view()->addSubview(scrollView_);

    const QVUser& user = *GlobalData::sharedInstance().user();
    double top = insertPhotoRow(kPhotoRowTop);
    top = insertFieldRow(top, "SETTING_NICKNAME", nicknameText_, user.nickname, {}, false);
    top = insertFieldRow(top, "SETTING_SIGN", signText_, user.userdescription, {}, false);
    top = insertFieldRow(top, "PERSONAL_GENDER", genderText_, user.getGenderString(),
                         weakAction(&PDataViewController::selectGender), true);
    top = insertFieldRow(top, "PERSONAL_LOCATION", locationText_, user.location,
                         weakAction(&PDataViewController::selectLocation), true);
    top = insertFieldRow(top, "SETTING_BIRTHDAY", birthdayText_, user.birthday,
                         weakAction(&PDataViewController::selectBirthday), false);
    top = insertFieldRow(top, "SETTING_PHONE", phoneText_, user.phone_account, {}, false);
    // The phone row takes no touches, so its number cannot be edited by tapping. Its text still
    // counts in the button's check and goes out with the save.
    rowNamed("SETTING_PHONE")->setUserInteractionEnabled(false);
    scrollView_->setContentSize(CGSizeMake(size.width, top + kBottomMargin));

    styleEditableField(*nicknameText_, kNicknameTag);
    styleEditableField(*signText_, kSignTag);
    styleEditableField(*phoneText_, kPhoneTag);
    nicknameText_->setReturnKeyType(UIReturnKeyType::Next);
    signText_->setReturnKeyType(UIReturnKeyType::Next);
    phoneText_->setKeyboardType(UIKeyboardType::NumberPad);
    phoneText_->setReturnKeyType(UIReturnKeyType::Done);
    // These three take no typing; their text changes through the answers of the choosers and the
    // date picker.
    for (UITextField* chosen : {genderText_.get(), locationText_.get(), birthdayText_.get()}) {
        chosen->setEnabled(false);
    }
    changeStatusOfRightitem();
}

// Returns the top of the next row: 15 + 52 = 67 for the first one. The avatar is centred with (52
// - 46) / 2 = 3 pt above it and ends where the 33 pt arrow area starts, so at a width of 320 its
// left edge is 320 - 33 - 46 = 241.
double PDataViewController::insertPhotoRow(double top) {
    const double width = view()->frame().size.width;
    auto row = SettingsPage::insertRow(*scrollView_, CGRectMake(0, top, width, kPhotoRowHeight),
                                       NSLocalizedString("SETTING_PHOTO"), weakAction(&PDataViewController::selectAvatar));
    row->setName("SETTING_PHOTO");
    userImage_ = std::make_shared<QVImageView>(CGRectMake(width - kArrowWidth - kAvatarSide,
                                                          (kPhotoRowHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide));
    userImage_->modifyToAvatarEffect();
    userImage_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(GlobalData::sharedInstance().user()->icon_url),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    row->addSubview(userImage_);
    SettingsPage::insertDetailArrow(*row);
    return top + kPhotoRowHeight;
}

// Adds one labelled row, stores its new text field in the member passed as `field` and returns the
// top of the next row. The label key doubles as the row's name, which rowNamed searches for, so
// keys must stay unique. An absent value shows as empty text, and an empty `tapped` is passed for
// rows without a chooser.
double PDataViewController::insertFieldRow(double top, const std::string& labelKey,
                                           std::shared_ptr<UITextField>& field,
                                           const std::optional<std::string>& value, std::function<void()> tapped,
                                           bool arrow) {
    const double width = view()->frame().size.width;
    auto row = SettingsPage::insertRow(*scrollView_, CGRectMake(0, top, width, SettingsPage::kRowHeight),
                                       NSLocalizedString(labelKey), std::move(tapped));
    row->setName(labelKey);
    // The field stops short of the arrow if there is one: at a width of 320 it is 320 - 100 - 33 =
    // 187 pt wide.
    const double right = arrow ? kArrowWidth : SettingsPage::kRowInset;
    field = std::make_shared<UITextField>(
        CGRectMake(kFieldLeft, 0, width - kFieldLeft - right, SettingsPage::kRowHeight));
    field->setBorderStyle(UITextBorderStyle::None);
    field->setFont(UIFont::boldSystemFontOfSize(15));
    field->setTextAlignment(NSTextAlignment::Right);
    field->setText(value.value_or(""));
    field->setDelegate(this);
    row->addSubview(field);
    if (arrow) {
        SettingsPage::insertDetailArrow(*row);
    }
    return top + SettingsPage::kRowHeight;
}

// The tag selects the length limit in textFieldSubsting, which runs after each edit of the field.
void PDataViewController::styleEditableField(UITextField& field, std::int64_t tag) {
    field.setTag(tag);
    field.addTarget(this, [this](UIControl* control) { textFieldSubsting(static_cast<UITextField*>(control)); },
                    UIControlEventEditingChanged);
}

// Gives null before setupUI has created the scroll view.
UIView* PDataViewController::rowNamed(const std::string& labelKey) const {
    return scrollView_ ? scrollView_->findViewByName(labelKey) : nullptr;
}

void PDataViewController::textFieldSubsting(UITextField* textField) {
    const std::int64_t tag = textField->tag();
    // Indexed by tag, so the order must follow kNicknameTag 0, kSignTag 1 and kPhoneTag 2: a
    // signature field with tag 1 gets the limit 30. The range check below keeps other tags from
    // reading outside the array.
    const std::size_t limits[] = {kNicknameLimit, kSignLimit, kPhoneLimit};
    if (tag >= kNicknameTag && tag <= kPhoneTag) {
        QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(limits[tag]), textField);
    }
    changeStatusOfRightitem();
}

void PDataViewController::textFieldDidBeginEditing(UITextField* textField) {
    textField->setTextAlignment(NSTextAlignment::Left);
}

// Returns the text to the right edge after editing. Trimming can turn an edited text back into the
// user's own, for example "Ann " into "Ann", so the button is judged again.
void PDataViewController::textFieldDidEndEditing(UITextField* textField) {
    textField->setTextAlignment(NSTextAlignment::Right);
    if (textField == nicknameText_.get() || textField == signText_.get()) {
        textField->setText(QVUtils::trimmed(textField->text()));
        changeStatusOfRightitem();
    }
}

// Return leads from the nickname to the signature and from there to the date picker. The signature
// gives up the keyboard first, which also ends its editing before the picker opens.
bool PDataViewController::textFieldShouldReturn(UITextField* textField) {
    if (textField == nicknameText_.get()) {
        signText_->becomeFirstResponder();
    } else if (textField == signText_.get()) {
        signText_->resignFirstResponder();
        selectBirthday();
    } else {
        textField->resignFirstResponder();
    }
    return true;
}

// Compares with the signed-in user as it is now, not with a copy taken at opening. Gender is
// compared by code, not by its displayed text. A picked picture counts as a change whatever it
// shows, and so does a user field that is absent, even while its text field is empty.
bool PDataViewController::somethingChanged() const {
    const QVUser& user = *GlobalData::sharedInstance().user();
    return differs(*nicknameText_, user.nickname) || isChangeImage_ || genderID_ != user.genderCode() ||
           differs(*signText_, user.userdescription) || differs(*birthdayText_, user.birthday) ||
           differs(*phoneText_, user.phone_account) || differs(*locationText_, user.location);
}

void PDataViewController::changeStatusOfRightitem() {
    const bool enabled = somethingChanged() && QVUtils::isMobileNumber(phoneText_->text());
    rightItem_->setEnabled(enabled);
    rightItem_->setAlpha(enabled ? 1 : 0.5);
}

// Ends any typing first so that the keyboard does not stay up with the source sheet.
void PDataViewController::selectAvatar() {
    view()->endEditing(true);
    avatarPicker_->showSourceSheet();
}

// Only shows and remembers the picture; nothing is uploaded until the save button is tapped.
// isChangeImage_ then sends the save through the upload.
void PDataViewController::avatarPicked(std::shared_ptr<UIImage> picture) {
    avatarPicture_ = std::move(picture);
    userImage_->setImage(avatarPicture_);
    isChangeImage_ = true;
    changeStatusOfRightitem();
}

void PDataViewController::selectGender() {
    view()->endEditing(true);
    auto chooser = std::make_shared<GenderViewController>();
    // The chooser gets a weak pointer, so it does not keep this screen alive. shared_from_this
    // needs the screen to be owned by a shared_ptr and throws otherwise.
    chooser->setDelegate(std::static_pointer_cast<PDataViewController>(shared_from_this()));
    // Without a navigation controller the chooser is simply dropped and nothing opens.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

void PDataViewController::selectLocation() {
    view()->endEditing(true);
    auto chooser = std::make_shared<LocationChooseViewController>();
    chooser->setDelegate(std::static_pointer_cast<PDataViewController>(shared_from_this()));
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

void PDataViewController::selectBirthday() {
    ActionSheetBridge::showDatePickerWithtarget(AccountForm::weakScreen(this), birthdayText_.get());
}

// The formatted text is both what is compared and what is sent. Picking the user's present
// birthday therefore counts as unchanged only if the stored one is written in the same format.
void PDataViewController::datePickerDoneWithDate(Date date, UIView*) {
    birthdayText_->setText(IOS8601::dateStringFromDate(date));
    changeStatusOfRightitem();
}

void PDataViewController::genderDidSelect(const std::string& gender, std::int64_t index) {
    genderText_->setText(gender);
    // The row number becomes the code: choosing the third row gives 2, which is later sent as the
    // string "2".
    genderID_ = index;
    changeStatusOfRightitem();
}

// Matches by displayed text, so getGenderString has to give the same localized words as the
// chooser's list for a row to be checked before anything is chosen.
bool PDataViewController::genderShouldSelec(const std::string& gender) { return gender == genderText_->text(); }

// An empty answer keeps the location already shown.
void PDataViewController::locationDidSelect(const std::string& location) {
    if (!location.empty()) {
        locationText_->setText(location);
    }
    changeStatusOfRightitem();
}

void PDataViewController::rightitemAction() {
    // Comes first because ending the editing trims the nickname or signature being typed, and
    // sendSaveProfileCommand reads the fields again, not the local `nickname`.
    view()->endEditing(true);
    const std::string nickname = QVUtils::trimmed(nicknameText_->text(), QVUtils::kWhiteSpace);
    if (nickname.empty()) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_INVAL_NICKNAME"));
        nicknameText_->setText("");
        return;
    }
    // Counts UTF-16 units: "a" has 1 and is refused, "ab" has 2 and passes, as does a single emoji
    // stored as a surrogate pair.
    if (UTF16::length(nickname) < kNicknameMinLength) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_UNDER_NICKNAME"));
        return;
    }
    // Checked before a waiting view or an upload starts; the profile request itself goes out with
    // NetworkCheck::None.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    if (isChangeImage_) {
        uploadAvatarThenSave();
    } else {
        sendSaveProfileCommand(std::nullopt);
    }
}

void PDataViewController::showFailure() {
    QVUtils::showAlert(NSLocalizedString("SETTING_UPDATE_PROFILE_FAILED"), "");
}

// The upload reads from a file, so the picture is first written to the cache. If that fails, the
// alert appears before any waiting view is shown and the profile is not sent.
void PDataViewController::uploadAvatarThenSave() {
    const std::optional<std::string> path = QVFileCache::sharedInstance().cacheImageFromCamera(avatarPicture_);
    if (!path) {
        showFailure();
        return;
    }
    auto file = std::make_shared<QVMediaFile>();
    file->id = kAvatarFileID;
    file->localURL = path;
    showWaittingView();
    // The upload checks the sign-in before each step: after a logout it ends without a word,
    // and the profile is not sent. It keeps this screen until it ends.
    QVMediaFileUpload::upload(file, QVUtils::getFileMIME(*path),
                              [self = std::static_pointer_cast<PDataViewController>(shared_from_this()),
                               file](bool stored) {
                                  // Ends the upload's own waiting view; sendSaveProfileCommand
                                  // shows another for the second step and hides it with its
                                  // answer.
                                  self->hideWaittingView();
                                  if (!stored || !file->url) {
                                      debugLog("Upload file error : the avatar was not stored");
                                      self->showFailure();
                                      return;
                                  }
                                  // The new avatar shows at once, without a download.
                                  QVFileCache::sharedInstance().cacheImageToWebImageDiskCache(*file);
                                  self->sendSaveProfileCommand(file->url);
                              },
                              QVMediaFileUpload::EntryID::Number);
}

// Sends all six text values on each save, changed or not, with the gender code as a string.
// `icon_url` is added only after an upload, so a save without a new avatar does not mention the
// picture.
void PDataViewController::sendSaveProfileCommand(const std::optional<std::string>& iconURL) {
    showWaittingView();
    nlohmann::json parameters = {{"nickname", nicknameText_->text()},   {"description", signText_->text()},
                                 {"birthday", birthdayText_->text()},   {"phone_account", phoneText_->text()},
                                 {"gender", std::to_string(genderID_)}, {"location", locationText_->text()}};
    if (iconURL) {
        parameters["icon_url"] = *iconURL;
    }
    using Call = RestCall<QVUserResponse>;
    Call{
        .request = {.method = HTTPMethod::PUT,
                    .url = NetWorkCore::urlWithPath("/account/user/profile/"),
                    .parameters = std::move(parameters),
                    .networkCheck = NetworkCheck::None},
        .completion =
            [self = std::static_pointer_cast<PDataViewController>(shared_from_this())](const Call::Result& result) {
                self->hideWaittingView();
                // An answer without the profile would clear the user's fields: it counts as a failure.
                const std::shared_ptr<QVUser> answer =
                    result.success && result.response ? result.response->data : nullptr;
                // On failure the editor stays open with the edits in place, so the user can try
                // again.
                if (!answer) {
                    self->showFailure();
                    return;
                }
                QVContactsManager::changeSignedInUser([answer](QVUser& user) { user.copyUser(*answer); });
                self->cancelAction();
            },
    }
        .send();
}

}  // namespace quelto
