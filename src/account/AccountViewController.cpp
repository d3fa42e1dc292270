/*
 * Signs the user in, by phone number and password or through WeChat or QQ. Both ways end in a
 * token, which is stamped, stored in GlobalData and followed by a profile request; only when that
 * succeeds does this screen mark the app as logged in. A WeChat or QQ login that the server
 * answers without success goes on to a registration screen instead. The screen also watches for a
 * finished password reset, fills in the new login data and brings itself back to the top. Request
 * callbacks hold the screen weakly and do nothing once it is gone.
 */
#include "account/AccountViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVTextField.h"
#include "account/AccountForm.h"
#include "account/ForgetPasswordViewController.h"
#include "account/QVThirdData.h"
#include "account/QVToken.h"
#include "account/RegisterVerifyViewController.h"
#include "account/ThirdPartyRegisteredViewController.h"
#include "core/AnalyticsManager.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/UTF16.h"
#include "people/QVSelfManager.h"
#include "people/QVUser.h"
#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kLoginRowHeight = 50;
// The social platforms' numbers.
constexpr unsigned kWeChat = 0;
constexpr unsigned kQQ = 1;
constexpr double kButtonHeight = 44;
constexpr double kLoginSideMargin = 20;
// Width of the icon column; the text field of each row starts at this x.
constexpr double kIconMargin = 70;
constexpr double kPageShift = 100;
constexpr double kPageShiftSeconds = 0.2;

const UIColor kPageColor = UIColor::fromRGB(242, 242, 242);
const UIColor kLoginFieldTextColor = UIColor::fromRGB(102, 102, 102);
const UIColor kDarkGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);

bool isPad() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad; }

// The logo's side and top by screen height.
std::pair<double, double> logoSideAndTop(double screenHeight) {
    // Heights from 568 up to 667 keep the small logo but lower it from 50 to 80; from 667 on it is
    // 100 wide as well.
    if (screenHeight < 568 || isPad()) {
        return {80, 50};
    }
    if (screenHeight >= 667) {
        return {100, 80};
    }
    return {80, 80};
}

// The registration link: up to and including the first "?" in dark grey, the rest in green.
NSAttributedString registerLinkText(double fontSize) {
    const std::string text = NSLocalizedString("LOGIN_REGISTER");
    TextAttributes whole;
    whole.font = UIFont::systemFontOfSize(fontSize);
    whole.foregroundColor = QVColors::kAppGreen;
    NSAttributedString styled(text, whole);
    // Only the ASCII "?" is searched for; a text without it stays green throughout.
    const std::size_t question = text.find('?');
    if (question != std::string::npos) {
        TextAttributes asking;
        asking.foregroundColor = kDarkGrey;
        // The grey is laid over the green, and the font stays. In "New here? Sign up" the "?" is
        // byte 8, so 9 units turn grey, counted in UTF-16 because the range uses those units.
        styled.addAttributes(asking, NSRange{0, UTF16::length(std::string_view(text).substr(0, question + 1))});
    }
    return styled;
}

}  // namespace

// The observer is set up last, so the fields that resetPasswordSucceed fills in exist before a
// reset can be reported.
void AccountViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("LOGIN_BUTTON"));
    view()->setBackgroundColor(kPageColor);
    setupViews();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(this, &AccountViewController::endEditState);
    view()->addGestureRecognizer(std::move(tap));
    initKVO();
}

// The status bar style belongs to the whole app, so it is set on each appearance and turned to
// light in viewWillDisappear.
void AccountViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, false, animated);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::Default);
}

void AccountViewController::viewWillDisappear(bool animated) {
    QVBaseViewController::viewWillDisappear(animated);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);
}

void AccountViewController::cancelAction() { debugLog("the login screen has no way back"); }

// Lays the screen out from top to bottom, each block placed from the one above. On a 375 x 667 pt
// phone the logo is 100 pt at 80, the input box starts at 210, the login button at 330, the links
// at 374 and the third-party block at 438.
void AccountViewController::setupViews() {
    const CGSize screen = QVUtils::screenSize();
    const auto [logoSide, logoTop] = logoSideAndTop(screen.height);
    auto logo = std::make_shared<UIImageView>(
        CGRectMake((screen.width - logoSide) / 2, logoTop, logoSide, logoSide));
    logo->setImage(UIImage::imageNamed(NSLocalizedString("logo_quelto_icon")));
    view()->addSubview(logo);

    const double boxTop = logoTop + logoSide + 30;
    setupInputBox(boxTop);

    const double buttonTop = boxTop + 2 * kLoginRowHeight + 20;
    loginBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    loginBtn_->setFrame(CGRectMake(kLoginSideMargin, buttonTop, screen.width - 2 * kLoginSideMargin,
                                   kButtonHeight));
    loginBtn_->setTitle(NSLocalizedString("LOGIN_BUTTON"), UIControlStateNormal);
    loginBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    loginBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
    loginBtn_->setBackgroundImage(QVUtils::createImageFromColor(UIColor::fromRGB(241, 122, 93)), UIControlStateNormal);
    loginBtn_->setBackgroundImage(QVUtils::createImageFromColor(UIColor::fromRGB(239, 102, 72)),
                                  UIControlStateHighlighted);
    loginBtn_->layer().cornerRadius = 5;
    loginBtn_->layer().masksToBounds = true;
    loginBtn_->addTarget(this, &AccountViewController::loginAction, UIControlEventTouchUpInside);
    view()->addSubview(loginBtn_);

    setupLinks(buttonTop + kButtonHeight);
    setupThirdParty(buttonTop + 2 * kButtonHeight + 20);
}

void AccountViewController::setupInputBox(double top) {
    const CGSize screen = QVUtils::screenSize();
    auto box = QVUtils::insertView(CGRectMake(0, top, screen.width, 2 * kLoginRowHeight), view());
    box->setBackgroundColor(UIColor::whiteColor());
    // The last line is drawn at 99, not 100, so that it lies inside the 100 pt box.
    for (const double lineY : {0.0, kLoginRowHeight, 2 * kLoginRowHeight - 1}) {
        QVUtils::insertSPLine(CGRectMake(0, lineY, screen.width, 1), kPageColor, box.get());
    }
    // Builds one row; `placeholder` is a text key and `rowTop` is relative to the box. The 22 pt
    // icon is centred in its column: x = (70 - 22) / 2 = 24, and 14 pt below the row's top.
    const auto addField = [&](std::shared_ptr<UITextField> field, double rowTop,
                              const std::string& placeholder, const std::string& icon,
                              UIReturnKeyType returnKey) {
        auto iconView = std::make_shared<UIImageView>(
            CGRectMake((kIconMargin - 22) / 2, rowTop + (kLoginRowHeight - 22) / 2, 22, 22));
        iconView->setImage(UIImage::imageNamed(icon));
        box->addSubview(iconView);
        field->setFrame(CGRectMake(kIconMargin, rowTop,
                                   screen.width - kIconMargin - kLoginSideMargin, kLoginRowHeight));
        field->setPlaceholder(NSLocalizedString(placeholder));
        field->setFont(UIFont::systemFontOfSize(17));
        field->setTextColor(kLoginFieldTextColor);
        field->setBorderStyle(UITextBorderStyle::None);
        field->setReturnKeyType(returnKey);
        field->setDelegate(this);
        box->addSubview(field);
    };
    accountField_ = std::make_shared<UITextField>();
    // Fills in the phone number of the known user, or leaves the field empty if that user has
    // none.
    accountField_->setText(GlobalData::sharedInstance().user()->phone_account.value_or(""));
    accountField_->setKeyboardType(UIKeyboardType::NumberPad);
    accountField_->setName("accountField");
    addField(accountField_, 0, "LOGIN_ACCOUNT_EDIT_HINT", "phone_icon", UIReturnKeyType::Next);
    passwordField_ = std::make_shared<QVTextField>();
    passwordField_->setSecureTextEntry(true);
    passwordField_->setName("passwordField");
    addField(passwordField_, kLoginRowHeight, "LOGIN_PASSWORD_EDIT_HINT", "password_icon",
             UIReturnKeyType::Done);
}

// The two links share the row in equal halves: at 375 pt width each is 167.5 wide, starting at 20
// and 187.5, with their texts pushed to the outer edges.
void AccountViewController::setupLinks(double top) {
    const CGSize screen = QVUtils::screenSize();
    const double half = (screen.width - 2 * kLoginSideMargin) / 2;
    registerBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    registerBtn_->setFrame(CGRectMake(kLoginSideMargin, top, half, kButtonHeight));
    registerBtn_->setAttributedTitle(registerLinkText(14), UIControlStateNormal);
    registerBtn_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    registerBtn_->addTarget(this, &AccountViewController::registerAction, UIControlEventTouchUpInside);
    view()->addSubview(registerBtn_);

    forgetPasswordBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    UIButton* forgetBtn = forgetPasswordBtn_.get();
    forgetBtn->setFrame(CGRectMake(kLoginSideMargin + half, top, half, kButtonHeight));
    forgetBtn->setTitle(NSLocalizedString("LOGIN_FORGET_PASSWORD"), UIControlStateNormal);
    forgetBtn->setTitleColor(kDarkGrey, UIControlStateNormal);
    forgetBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    forgetBtn->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    forgetBtn->addTarget(this, &AccountViewController::forgetPasswordAction, UIControlEventTouchUpInside);
    view()->addSubview(forgetPasswordBtn_);
}

void AccountViewController::setupThirdParty(double top) {
    const CGSize screen = QVUtils::screenSize();
    // The line must go in before the caption: the caption, centred on the line and filled with the
    // page colour, hides its middle, so the line seems to run up to the text on both sides.
    QVUtils::insertSPLine(
        CGRectMake(kLoginSideMargin, top + 10, screen.width - 2 * kLoginSideMargin, 0.5),
        QVColors::kLightGrey, view());
    auto caption = QVUtils::insertLabel(CGRectMake((screen.width - 160) / 2, top, 160, 20),
                                        NSLocalizedString("LOGIN_THIRD_PARTY_TIP"), view());
    caption->setFont(UIFont::systemFontOfSize(14));
    caption->setTextColor(QVColors::kLightGrey);
    caption->setTextAlignment(NSTextAlignment::Center);
    caption->setBackgroundColor(kPageColor);

    const double side = (screen.height < 667 || isPad()) ? 50 : 60;
    // Three equal gaps around two buttons. At 375 x 667 pt: (375 - 120) / 3 = 85, so the buttons
    // start at 85 and 230.
    const double gap = (screen.width - 2 * side) / 3;
    struct Platform {
        // A reference to the screen's own member, so the loop below fills wechatBtn_ and qqBtn_
        // although it walks over const entries.
        std::shared_ptr<UIButton>& button;
        const char* normal;
        const char* pressed;
        const char* name;
        void (AccountViewController::*action)();
    };
    const Platform platforms[] = {
        {wechatBtn_, "share_wechat_default", "share_wechat_press", "BIND_WECHAT",
         &AccountViewController::wechatLoginAction},
        {qqBtn_, "share_qq_default", "share_qq_press", "BIND_QQ", &AccountViewController::qqLoginAction}};
    double left = gap;
    for (const Platform& platform : platforms) {
        platform.button = UIButton::buttonWithType(UIButtonType::Custom);
        platform.button->setFrame(CGRectMake(left, top + 40, side, side));
        platform.button->setImage(UIImage::imageNamed(platform.normal), UIControlStateNormal);
        platform.button->setAccessibilityLabel(NSLocalizedString(platform.name));
        platform.button->setImage(UIImage::imageNamed(platform.pressed), UIControlStateHighlighted);
        platform.button->addTarget(this, platform.action, UIControlEventTouchUpInside);
        view()->addSubview(platform.button);
        left += side + gap;
    }
}

bool AccountViewController::movesPageForKeyboard() const { return QVUtils::screenSize().height < 568 || isPad(); }

// `offset` is the page's final position, not a step. Going from one field to the other asks for
// -100 twice and the page still stands at -100; 0 puts it back. On larger screens the call does
// nothing.
void AccountViewController::movePage(double offset) {
    if (!movesPageForKeyboard()) {
        return;
    }
    UIView::animateWithDuration(kPageShiftSeconds, [this, offset] {
        CGRect frame = view()->frame();
        frame.origin.y = offset;
        view()->setFrame(frame);
    });
}

// Both steps go together: ending the editing does not itself bring the page back down.
void AccountViewController::endEditState() {
    view()->endEditing(true);
    movePage(0);
}

void AccountViewController::registerAction() {
    endEditState();
    // A new screen for each tap, so nothing typed on an earlier visit comes back.
    registerViewController_ = std::make_shared<RegisterVerifyViewController>();
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(registerViewController_, true);
    }
}

void AccountViewController::forgetPasswordAction() {
    endEditState();
    forgetPasswordViewController_ = std::make_shared<ForgetPasswordViewController>();
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(forgetPasswordViewController_, true);
    }
}

void AccountViewController::textFieldDidBeginEditing(UITextField*) { movePage(-kPageShift); }

bool AccountViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                    NSRange range,
                                                                                    const std::string& string) {
    // A field other than the account field is held to the password limit.
    const std::size_t limit = textField == accountField_.get() ? kPhoneMaxLength : kPasswordMaxLength;
    return AccountForm::acceptsChange(*textField, range, string, limit);
}

bool AccountViewController::textFieldShouldReturn(UITextField* textField) {
    if (textField == accountField_.get()) {
        passwordField_->becomeFirstResponder();
    } else {
        loginAction();
    }
    return true;
}

// Checks the phone number first and stops at the first fault, so one tap shows one alert. Both
// password limits are inclusive, and the length is in UTF-16 units, as in the editing limit.
void AccountViewController::loginAction() {
    endEditState();
    if (!QVUtils::isMobileNumber(accountField_->text())) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("LOGIN_ALERT_INVALID_PHONE_NUM"));
        return;
    }
    const std::size_t length = UTF16::length(passwordField_->text());
    // The upper limit is checked again because a paste with a line break passes the editing limit.
    if (length < kPasswordMinLength || length > kPasswordMaxLength) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("LOGIN_ALERT_INVALID_PASSWORD"));
        return;
    }
    sendLoginCommandToServer();
}

// The waiting text stands over the login button, in the same font as its title. The callback owns
// the button and hides it; hideLoginProgress must follow on each way out or the button stays
// hidden.
void AccountViewController::showLoginProgress(const std::string& key) {
    showProgressView(NSLocalizedString(key), UIFont::boldSystemFontOfSize(18), loginBtn_.get(),
                     [button = loginBtn_] { button->setHidden(true); });
}

void AccountViewController::hideLoginProgress() {
    hideProgressView([button = loginBtn_] { button->setHidden(false); });
}

void AccountViewController::loginFailed(const std::string& key) {
    hideLoginProgress();
    QVUtils::showAlert(std::nullopt, NSLocalizedString(key));
}

void AccountViewController::sendLoginCommandToServer() {
    // Checked before the waiting text appears, so an early return leaves the button in place. The
    // request then skips its own check with NetworkCheck::None.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showLoginProgress("LOGIN_ALERT_LOGINING");
    const AppSettings& settings = AppSettings::sharedInstance();
    nlohmann::json parameters = {{"username", accountField_->text()},
                                 {"password", QVUtils::stringMD5(passwordField_->text())},
                                 {"client_id", settings.oauthClientID},
                                 {"client_secret", settings.oauthClientSecret},
                                 {"grant_type", "password"},
                                 {"secret", true}};
    // This goes out as device_id and is not the OAuth client_id above; it is left out when none is
    // known.
    if (const auto clientID = GlobalData::sharedInstance().clientID(); clientID && !clientID->empty()) {
        parameters["device_id"] = *clientID;
    }
    using Call = RestCall<QVTokenAnswer>;
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/login/"),
                    .parameters = std::move(parameters),
                    .preset = NetWorkPreset::Form,
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false,
                    // A bare token has no meta; a meta is a refusal whatever its code.
                    .successCodes = [](std::int32_t code) { return code == 0; }},
        .completion =
            [weak = AccountForm::weakScreen(this)](const Call::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                const auto& answer = result.response;
                // This comes before the general check: a refusal with a code other than 0 would
                // otherwise be reported as a server failure.
                if (!result.httpFailure && answer && answer->meta) {
                    self->loginFailed(answer->meta->code == 2000003 ? "LOGIN_ALERT_ACCOUNT_NOT_EXIST"
                                                                    : "LOGIN_ALERT_LOGIN_FAILED");
                    return;
                }
                if (!result.success || !answer) {
                    debugLog("Error: ", RestRule::describe(result));
                    self->loginFailed("LOGIN_ALERT_LOGIN_FAILED_SERVER");
                    return;
                }
                // An answer without a meta can still lack a usable token, so it is tested before
                // it is stored.
                if (!answer->isUsableToken()) {
                    self->loginFailed("LOGIN_ALERT_LOGIN_FAILED");
                    return;
                }
                // The result is read-only, so the token is made anew from it; tokenReceived still
                // has to stamp it.
                self->tokenReceived(std::make_shared<QVToken>(*answer));
            },
    }
        .send();
}

// Password and third-party logins meet here. `token` must not be null.
void AccountViewController::tokenReceived(std::shared_ptr<QVToken> token) {
    // The stamp comes before the move below, which leaves `token` empty.
    token->token_refresh_time = IOS8601::toIOS8601String(AppContext::current().clock().now());
    GlobalData::sharedInstance().setToken(std::move(token));
    sendGetProfileCommandToServer();
}

void AccountViewController::wechatLoginAction() { thirdPartyLogin(kWeChat); }

void AccountViewController::qqLoginAction() { thirdPartyLogin(kQQ); }

// `platform` is the number sent to the server and kept in the user; `social` is the same choice
// for the sharing service. Any number but 0 is taken as QQ.
void AccountViewController::thirdPartyLogin(unsigned platform) {
    const SocialPlatform social = platform == kWeChat ? SocialPlatform::WeChat : SocialPlatform::QQ;
    SocialShareService::sharedInstance().loginWithPlatform(
        social, [weak = AccountForm::weakScreen(this), platform, social](int responseCode) {
            auto self = weak.lock();
            // A login that did not succeed ends here without an alert.
            if (!self || responseCode != SocialShareService::kLoginSucceeded) {
                return;
            }
            const auto account = SocialShareService::sharedInstance().accountForPlatform(social);
            if (!account) {
                return;
            }
            auto user = std::make_shared<QVUser>();
            user->nickname = account->userName;
            user->third_party_icon_url = account->iconURL;
            user->openid = account->userID;
            user->thirdPartyType = static_cast<std::int32_t>(platform);
            self->sendThirdPartyLoginCommandToServer(platform, std::move(user));
        });
}

// `userInfo` must not be null; the callback shares it, because it is needed again if the account
// has to be registered.
void AccountViewController::sendThirdPartyLoginCommandToServer(unsigned platform, std::shared_ptr<QVUser> userInfo) {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showLoginProgress("LOGIN_ALERT_LOGINING");
    const AppSettings& settings = AppSettings::sharedInstance();
    using Call = RestCall<QVThirdTokenResponse>;
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/thirdparty/login/"),
                    .parameters = {{"type", std::to_string(platform)},
                                   {"open_id", userInfo->openid.value_or("")},
                                   {"client_id", settings.oauthClientID},
                                   {"client_secret", settings.oauthClientSecret}},
                    .preset = NetWorkPreset::Form,
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .completion =
            [weak = AccountForm::weakScreen(this), userInfo](const Call::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A failed request must leave here, or the branch below would take it for an
                // unknown account and open registration.
                if (result.httpFailure) {
                    debugLog("Error: ", RestRule::describe(result));
                    self->loginFailed("LOGIN_ALERT_LOGIN_FAILED_SERVER");
                    return;
                }
                // From here on the waiting text is taken down for each outcome, so the failure
                // below calls showAlert and not loginFailed.
                self->hideLoginProgress();
                // Any answer but a linked account's token means the account is new here.
                if (!result.success) {
                    self->thirdPartyRegisterAction(userInfo);
                    return;
                }
                const auto& data = result.response->data;
                // A successful answer may still come without a token; this keeps null away from
                // tokenReceived.
                if (!data || !data->token) {
                    QVUtils::showAlert(std::nullopt, NSLocalizedString("LOGIN_ALERT_LOGIN_FAILED_SERVER"));
                    return;
                }
                self->tokenReceived(data->token);
            },
    }
        .send();
}

void AccountViewController::thirdPartyRegisterAction(std::shared_ptr<QVUser> account) {
    // Without a type, -1 matches neither platform: compared with an unsigned number it becomes
    // 4294967295, so no event is sent.
    const std::int32_t platform = account->thirdPartyType.value_or(-1);
    if (platform == kWeChat) {
        AnalyticsManager::sharedInstance().wechatRegisterEvent(0);
    } else if (platform == kQQ) {
        AnalyticsManager::sharedInstance().qqRegisterEvent(0);
    }
    endEditState();
    thirdPartyRegisteredViewController_ = std::make_shared<ThirdPartyRegisteredViewController>();
    // Set before the push, so the screen has the account when it appears. The move leaves
    // `account` empty, which is why `platform` is read above.
    thirdPartyRegisteredViewController_->setThirdPartyAccount(std::move(account));
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(thirdPartyRegisteredViewController_, true);
    }
}

// Second half of both logins. It shows its own waiting text, and the button is hidden for it too.
void AccountViewController::sendGetProfileCommandToServer() {
    showLoginProgress("LOGIN_ALERT_GET_PROFILE");
    QVSelfManager::sharedInstance().sendGetProfileCommandToServer(
        [weak = AccountForm::weakScreen(this)](bool success) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (!success) {
                // The token stays in GlobalData, but `logined` is not set; the login button comes
                // back for another try.
                self->loginFailed("LOGIN_ALERT_GET_PROFILE_FAILED");
                return;
            }
            self->hideLoginProgress();
            // Set last, when the token is stored and the profile request has succeeded, whichever
            // way the user logged in.
            GlobalData::sharedInstance().logined.set(true);
        });
}

void AccountViewController::initKVO() {
    base_setupKVO();
    // Both callbacks hold the screen weakly, so watching GlobalData does not keep it alive. A
    // change to false is ignored; resetPasswordSucceed causes one itself.
    kvoController()->observe<bool>(GlobalData::sharedInstance().resetSucceed, [weak = AccountForm::weakScreen(this)](const bool& succeeded) {
        if (!succeeded) {
            return;
        }
        // Queued because views may be touched only on the main thread, and so that the flag is not
        // cleared from inside its own notification.
        DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) {
                self->resetPasswordSucceed();
            }
        });
    });
}

void AccountViewController::resetPasswordSucceed() {
    GlobalData& global = GlobalData::sharedInstance();
    // Two quick changes can queue this twice; the first run clears the flag and the second stops
    // here.
    if (!global.resetSucceed.get()) {
        return;
    }
    endEditState();
    global.resetSucceed.set(false);
    accountField_->setText(global.resetAccount.value_or(""));
    passwordField_->setText(global.resetPassword.value_or(""));
    // The new password in plain text stays nowhere once the fields hold it.
    global.resetPassword.reset();
    global.resetVerifyCode.reset();
    if (UINavigationController* navigation = navigationController()) {
        // Removes the screens above this one. Nothing is submitted here: the user still has to tap
        // the login button.
        navigation->popToViewController(this, true);
    }
}

}  // namespace quelto
