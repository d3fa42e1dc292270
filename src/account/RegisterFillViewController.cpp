/*
 * Builds the second sign-up form, sends its values with the number and code set beforehand, and
 * turns a good answer into the signed-in state. `setupUI` has to run before the handlers, which
 * use the controls and the avatar picker it creates. An edit passes a length check before it is
 * applied and a refresh of the finish button after it; `finishAction` then tests the trimmed
 * nickname, and the network is checked before the request goes out. The picked picture isn't part
 * of that request: it is queued as an upload once the token is stored.
 */
#include "account/RegisterFillViewController.h"

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVTextField.h"
#include "account/AccountForm.h"
#include "account/QVToken.h"
#include "core/ALAssetsHelper.h"
#include "core/AnalyticsManager.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "core/QVTaskManager.h"
#include "core/SignInSession.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "people/QVUser.h"
#include "publishing/QVUpdateAvatarTask.h"
#include "ui/UIActionSheet.h"
#include "ui/UIColor.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kFillAvatarSide = 100;
constexpr double kViewShiftSeconds = 0.2;

const UIColor kFieldTextColor = UIColor::fromRGB(78, 131, 168);

// The register answer: the envelope, whose data carries the user's and the token's fields
// side by side.
using QVRegisterResponse = QVDataResponse<std::shared_ptr<nlohmann::json>>;

// Links the two handlers of the register call: one fills it, the other reads it. Both pointers are
// set together or stay null, so a half-read answer can't count as a new account.
struct RegisteredAccount {
    std::shared_ptr<QVUser> user;
    std::shared_ptr<QVToken> token;
};

}  // namespace

void RegisterFillViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("REGISTER_FILL_TITLE"));
    view()->setBackgroundColor(UIColor::whiteColor());
    setupUI();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(this, &RegisterFillViewController::viewDown);
    view()->addGestureRecognizer(std::move(tap));
}

// Lays the rows out downwards from one running `top`: the avatar takes 130 and each field 52, its
// height of 42 plus a gap of 10. With a first row at 100 the fields sit at 230 and 282, the
// show-password button at 334 and the finish button at 396.
void RegisterFillViewController::setupUI() {
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    double top = AccountForm::firstRowTop();
    setupAvatar(top);
    top += 130;

    nickNameEditField_ = std::make_shared<UITextField>();
    nickNameEditField_->setReturnKeyType(UIReturnKeyType::Next);
    passwordEditField_ = std::make_shared<QVTextField>();
    passwordEditField_->setSecureTextEntry(true);
    passwordEditField_->setKeyboardType(UIKeyboardType::ASCIICapable);
    passwordEditField_->setReturnKeyType(UIReturnKeyType::Next);
    passwordEditField_->setTintColor(UIColor::colorWithRed(0.56, 0.56, 0.58, 1));
    const std::pair<UITextField*, const char*> fields[] = {
        {nickNameEditField_.get(), "REGISTER_FILL_NICKNAME_HINT"},
        {passwordEditField_.get(), "REGISTER_FILL_PASSWORD_HINT"}};
    for (const auto& [field, placeholder] : fields) {
        AccountForm::setupField(*field, CGRectMake(AccountForm::kSideMargin, top, width, 42),
                                placeholder, this, *view());
        field->setTextColor(kFieldTextColor);
        // Both targets are text fields, so the downcast from UIControl holds.
        field->addTarget(
            this,
            [this](UIControl* control) { textFieldDidChange(static_cast<UITextField*>(control)); },
            UIControlEventEditingChanged);
        top += 52;
    }

    displayPSDBtn_ = AccountForm::insertShowPasswordButton(
        CGRectMake(AccountForm::kSideMargin, top, 180, 42), *view());
    displayPSDBtn_->addTarget(this, &RegisterFillViewController::displayPasswordAction,
                              UIControlEventTouchUpInside);

    finishButton_ =
        AccountForm::insertButton(CGRectMake(AccountForm::kSideMargin, top + 62, width, 50),
                                  "REGISTER_FILL_FINISH_REGISTER", 20, *view());
    // Stays off until `textFieldDidChange` finds both fields filled far enough; nothing in this
    // setup runs that check.
    finishButton_->setEnabled(false);
    finishButton_->addTarget(this, &RegisterFillViewController::finishAction,
                             UIControlEventTouchUpInside);
}

void RegisterFillViewController::setupAvatar(double top) {
    // Has to exist before a tap can reach `modifyAvatar`, which uses the picker without a null
    // test.
    avatarPicker_ = std::make_unique<AvatarPicker>(
        *this, [this](std::shared_ptr<UIImage> picture) { avatarPicked(std::move(picture)); });
    // Centred: on a screen 375 wide the left edge is at (375 - 100) / 2 = 137.5.
    const CGRect frame =
        CGRectMake((QVUtils::screenSize().width - kFillAvatarSide) / 2, top, kFillAvatarSide, kFillAvatarSide);
    avatarImageView_ = std::make_shared<QVImageView>(frame);
    avatarImageView_->modifyToAvatarEffect();
    avatarImageView_->setImage(UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    // Image views in UIKit take no touches by default, so the tap recognizer below depends on
    // this.
    avatarImageView_->setUserInteractionEnabled(true);
    avatarImageView_->setAccessibilityLabel(NSLocalizedString("REGISTER_FILL_AVATAR"));
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(this, &RegisterFillViewController::modifyAvatar);
    avatarImageView_->addGestureRecognizer(std::move(tap));
    view()->addSubview(avatarImageView_);

    // Lies inside the image view and fills its bounds, a half-transparent prompt over the default
    // picture until `avatarPicked` hides it.
    maskImageLable_ =
        QVUtils::insertLabel(avatarImageView_->bounds(), NSLocalizedString("REGISTER_FILL_AVATAR"),
                             avatarImageView_.get());
    maskImageLable_->setTextColor(UIColor::whiteColor());
    maskImageLable_->setFont(UIFont::systemFontOfSize(14));
    maskImageLable_->setTextAlignment(NSTextAlignment::Center);
    maskImageLable_->setBackgroundColor(UIColor::fromRGB(50, 50, 50));
    maskImageLable_->setAlpha(0.5);
}

// Asked before an edit is applied; false refuses it. The nickname's limit grows by the length of
// the marked text: with 3 units being composed it is 15 instead of 12, and `textFieldDidChange`
// applies the plain 12 afterwards.
bool RegisterFillViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    if (textField == nickNameEditField_.get()) {
        // Text still being composed does not count, so composition is never cut off.
        return AccountForm::acceptsChange(
            *textField, range, string, kNicknameMaxLength + UTF16::length(textField->markedText()));
    }
    if (textField == passwordEditField_.get()) {
        return AccountForm::acceptsChange(*textField, range, string, kPasswordMaxLength);
    }
    return true;
}

// Runs after an edit of either field and tests both, since the button depends on the pair. The
// nickname is limited first, so the test sees the limited text. A password of 5 units keeps the
// button off and one of 6 allows it; one nickname character is enough here, as `finishAction`
// holds the minimum of 2.
void RegisterFillViewController::textFieldDidChange(UITextField* textField) {
    if (textField == nickNameEditField_.get()) {
        QVUtils::limitTextField(static_cast<std::int32_t>(kNicknameMaxLength), textField);
    }
    const bool possible = !nickNameEditField_->text().empty() &&
                          UTF16::length(passwordEditField_->text()) >= kPasswordMinLength;
    finishButton_->setEnabled(possible);
    AccountForm::setButtonActive(*finishButton_, possible);
}

// True for screens under 667 high and for an iPad of whatever height: a phone at 568 moves its
// view, one at 667 doesn't.
bool RegisterFillViewController::movesViewForKeyboard() const {
    return QVUtils::screenSize().height < 667 ||
           UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
}

// Only y changes; x and the size come from the view's current frame.
void RegisterFillViewController::moveViewTo(double top) {
    UIView::animateWithDuration(kViewShiftSeconds, [this, top] {
        CGRect frame = view()->frame();
        frame.origin.y = top;
        view()->setFrame(frame);
    });
}

void RegisterFillViewController::textFieldDidBeginEditing(UITextField*) {
    if (!movesViewForKeyboard()) {
        return;
    }
    const double current = view()->frame().origin.y;
    // Recorded once, before the first lift. Going from the nickname to the password calls this
    // again with the view already at -56; storing that value would make `viewDown` leave the view
    // raised.
    if (!viewTopPos_) {
        viewTopPos_ = current;
    }
    if (current != kRaisedTop) {
        moveViewTo(kRaisedTop);
    }
}

// Ends editing in whichever field has it and takes the view back to its recorded top. Before a
// first lift `viewTopPos_` is empty and the view stays put, so `finishAction` can call this
// without knowing whether the view is raised.
void RegisterFillViewController::viewDown() {
    nickNameEditField_->resignFirstResponder();
    passwordEditField_->resignFirstResponder();
    if (movesViewForKeyboard() && viewTopPos_) {
        moveViewTo(*viewTopPos_);
    }
}

// Return on the nickname leads on to the password; on the password it only ends editing and
// doesn't start the registration.
bool RegisterFillViewController::textFieldShouldReturn(UITextField* textField) {
    if (textField == nickNameEditField_.get()) {
        passwordEditField_->becomeFirstResponder();
    } else {
        viewDown();
    }
    return true;
}

void RegisterFillViewController::displayPasswordAction() {
    AccountForm::toggleShowPassword(*displayPSDBtn_, {passwordEditField_.get()});
}

void RegisterFillViewController::modifyAvatar() {
    // Ends editing first, so the keyboard is dismissed before the source sheet is shown.
    view()->endEditing(true);
    avatarPicker_->showSourceSheet();
}

// The picture is kept as well as shown, because `registerFinishAction` uploads it later; another
// pick replaces it.
void RegisterFillViewController::avatarPicked(std::shared_ptr<UIImage> picture) {
    clipAvatarImage_ = std::move(picture);
    avatarImageView_->setImage(clipAvatarImage_);
    maskImageLable_->setHidden(true);
}

std::string RegisterFillViewController::trimmedNickname() const {
    return QVUtils::trimmed(nickNameEditField_->text());
}

// The button's test counts the raw text, so surrounding blanks can switch it on: " A " has length
// 3 but trims to 1, under the minimum of 2, and ends in the alert with nothing sent.
void RegisterFillViewController::finishAction() {
    viewDown();
    if (UTF16::length(trimmedNickname()) < kNicknameMinLength) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_UNDER_NICKNAME"));
        return;
    }
    sendRegisterCommandToServer();
}

void RegisterFillViewController::sendRegisterCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    AccountForm::showProgressOver(*this, *finishButton_, "REGISTER_FILL_ALERT_REGISTING");
    const AppSettings& settings = AppSettings::sharedInstance();
    auto account = std::make_shared<RegisteredAccount>();
    using Call = RestCall<QVRegisterResponse>;
    // The network was checked above, so the call is told not to check it again. A successful call
    // alone isn't enough to sign in: the completion handler also wants both parts of `account`.
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/register/"),
                    .parameters = {{"account", accountToRegister_},
                                   {"password", QVUtils::stringMD5(passwordEditField_->text())},
                                   {"code", verifyCode_},
                                   {"nickname", trimmedNickname()},
                                   {"type", "1"},
                                   {"secret", true},
                                   {"client_id", settings.oauthClientID},
                                   {"client_secret", settings.oauthClientSecret}},
                    .preset = NetWorkPreset::JSON,
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .onSuccess =
            [account](QVRegisterResponse& answer) {
                // Leaves `account` empty, so an answer without data ends in the completion
                // handler's refusal even when the call itself succeeded.
                if (!answer.data) {
                    return;
                }
                // Both objects read the same JSON, each picking out its own fields, and are handed
                // over only after every test has passed.
                auto user = std::make_shared<QVUser>();
                auto token = std::make_shared<QVToken>();
                // An account without a token to sign in with is no sign-up.
                if (readJsonInto(*user, *answer.data) && readJsonInto(*token, *answer.data) &&
                    token->hasCredentials()) {
                    account->user = std::move(user);
                    account->token = std::move(token);
                }
            },
        .completion =
            [weak = AccountForm::weakScreen(this), account](const Call::Result& result) {
                // The answer may come after the screen has closed; then no token or user is
                // stored, since all of that goes through `self`.
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                AccountForm::hideProgressOver(*self, *self->finishButton_);
                if (result.success && account->user && account->token) {
                    self->registerFinishAction(account->token, *account->user);
                    return;
                }
                AccountForm::showRefusal(result, "REGISTER_FILL_ALERT_REGISTER_FAILED");
            },
    }
        .send();
}

// The token, the merged user and the save come before `logined` turns true, so code that reacts to
// the change finds the account in place. The upload comes after it, because it has to belong to
// the new sign-in.
void RegisterFillViewController::registerFinishAction(std::shared_ptr<QVToken> token,
                                                      const QVUser& user) {
    GlobalData& global = GlobalData::sharedInstance();
    // Has to be written before the move on the next line, after which `token` must not be used,
    // and before the save further down.
    token->token_refresh_time = IOS8601::toIOS8601String(AppContext::current().clock().now());
    global.setToken(std::move(token));
    // Changes a copy and then swaps it in, so holders of the old user object don't see it change
    // under them. The current user must not be null here, as it is dereferenced.
    auto merged = std::make_shared<QVUser>(*global.user());
    merged->copyUser(user);
    global.setUser(std::move(merged));
    global.saveCurrentUserInformation();
    global.starupTask = 8;
    global.logined.set(true);
    // The upload is work of the sign-in that began, not of the answer's signed-out stretch.
    // Queued with or without a picture: without one it has nothing to upload.
    const SignInSession signedIn = SignInSession::present();
    // Needs a name: a temporary would end on this line, before `insertTask` runs. The session is
    // taken after `logined` is set, so it is the one that has just begun.
    const SignInSession::Scope scope(signedIn);
    QVTaskManager::sharedInstance().insertTask(
        QVUpdateAvatarTask::initWithUpdate(clipAvatarImage_));
    AnalyticsManager::sharedInstance().phoneRegisterEvent(2);
}

}  // namespace quelto
