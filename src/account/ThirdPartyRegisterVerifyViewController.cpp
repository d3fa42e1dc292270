/*
 * Signs up a user who arrives with an account of another service: it has a phone number confirmed
 * by SMS code, sends both with that account's data, and stores the token and user that come back.
 * Both actions test the field state first, then the network, and only then send.
 * `thirdPartyAccount_` has to be set beforehand, since `nextStepAction` sends nothing without it.
 * Analytics steps 1, 2 and 3 mark the code request, the registration request and the finished
 * sign-up.
 */
#include "account/ThirdPartyRegisterVerifyViewController.h"

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVBtn.h"
#include "account/AccountForm.h"
#include "account/QVThirdData.h"
#include "account/QVToken.h"
#include "core/AnalyticsManager.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVSelfManager.h"
#include "people/QVUser.h"
#include "shell/StartupTask.h"
#include "ui/UIColor.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr unsigned kWeChatPlatform = 0;
constexpr unsigned kQQPlatform = 1;

// ASCII only and written out as ranges, so the result doesn't depend on the locale and the bytes
// of a non-ASCII UTF-8 character don't match.
bool isAvatarWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Overlaps with its neighbours: "_" is also a word character and "|" also a separator, so one
// character can keep several states of `isSendableAvatarURL` alive.
bool isAvatarSymbolCharacter(char c) { return c == '-' || c == '|' || c == '_'; }

bool isAvatarSeparator(char c) { return c == '.' || c == '/' || c == '|'; }

}  // namespace

bool ThirdPartyRegisterVerifyViewController::isSendableAvatarURL(const std::string& url) {
    std::string_view rest = url;
    if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else {
        return false;
    }
    // The states the text may be in so far, followed together: still in the leading run, right
    // after a separator, in a run of word characters, in a run of "-", "|" and "_".
    bool lead = true;
    // Several flags can be true at once: a "|" in the leading run both continues that run and
    // counts as a separator, and what follows decides which reading survives.
    bool separated = false;
    bool words = false;
    bool symbols = false;
    for (const char c : rest) {
        // The next values are worked out from the flags as they were before `c` and go into locals
        // first; assigning them directly would mix old and new state. `lead` can change in place,
        // as the lines above it have already used it.
        const bool afterSegmentStart = separated || words || symbols;
        const bool nextSeparated = isAvatarSeparator(c) && (lead || afterSegmentStart);
        const bool nextWords = isAvatarWordCharacter(c) && (separated || words);
        const bool nextSymbols = isAvatarSymbolCharacter(c) && (separated || symbols);
        lead = lead && (isAvatarWordCharacter(c) || c == '-' || c == '|');
        separated = nextSeparated;
        words = nextWords;
        symbols = nextSymbols;
        // With no flag left, no later character can set one again, so the rest needn't be read.
        if (!lead && !separated && !words && !symbols) {
            return false;
        }
    }
    return separated || words || symbols;
}

void ThirdPartyRegisterVerifyViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setTitle(NSLocalizedString("THIRD_PARTY_REGISTER_TITLE"));
    view()->setBackgroundColor(UIColor::whiteColor());
    setupUI();
}

void ThirdPartyRegisterVerifyViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, true, animated);
}

void ThirdPartyRegisterVerifyViewController::setupUI() {
    const double width = QVUtils::screenSize().width - 2 * AccountForm::kSideMargin;
    // Comes before the rest because the field accessors and `bottom()` are used below and need the
    // group to exist.
    fields_ = std::make_unique<PhoneCodeFields>(*view(), AccountForm::firstRowTop(), this,
                                                [this](UITextField* field) { textFieldDidChange(field); });
    fields_->getVerifyCodeButton()->addTarget(this, &ThirdPartyRegisterVerifyViewController::getVerifyCodeAction,
                                              UIControlEventTouchUpInside);
    finishButton_ = AccountForm::insertButton(CGRectMake(AccountForm::kSideMargin, fields_->bottom(), width, 50),
                                              "THIRD_PARTY_FINISH_BUTTON", 20, *view());
    finishButton_->addTarget(this, &ThirdPartyRegisterVerifyViewController::nextStepAction,
                             UIControlEventTouchUpInside);
    AccountForm::endEditingOnTap(*view());
    numberEditField()->becomeFirstResponder();
}

bool ThirdPartyRegisterVerifyViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    return fields_->acceptsChange(textField, range, string);
}

void ThirdPartyRegisterVerifyViewController::textFieldDidChange(UITextField* textField) {
    if (textField == numberEditField()) {
        checkGetVerifyCodeBtnState();
    }
    checkFinishBtnState();
}

bool ThirdPartyRegisterVerifyViewController::checkGetVerifyCodeBtnState() {
    return fields_->checkGetVerifyCodeBtnState();
}

bool ThirdPartyRegisterVerifyViewController::checkFinishBtnState() {
    return fields_->checkNextStepBtnState(*finishButton_);
}

// A missing account or type becomes -1, which matches neither platform, so nothing is reported.
// The unsigned constants are cast so that the comparison is between signed values.
void ThirdPartyRegisterVerifyViewController::sendRegisterEvent(std::int64_t step) const {
    const std::int32_t platform = thirdPartyAccount_ ? thirdPartyAccount_->thirdPartyType.value_or(-1) : -1;
    if (platform == static_cast<std::int32_t>(kWeChatPlatform)) {
        AnalyticsManager::sharedInstance().wechatRegisterEvent(static_cast<std::uint64_t>(step));
    } else if (platform == static_cast<std::int32_t>(kQQPlatform)) {
        AnalyticsManager::sharedInstance().qqRegisterEvent(static_cast<std::uint64_t>(step));
    }
}

void ThirdPartyRegisterVerifyViewController::getVerifyCodeAction() {
    if (!checkGetVerifyCodeBtnState()) {
        return;
    }
    view()->endEditing(true);
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    AccountForm::showProgressOver(*this, *finishButton_, "REGISTER_ALERT_GET_VERIFY_CODE");
    // The callback's second argument is ignored, so every failure shows the same alert. The
    // countdown starts only on success, and if the screen has closed meanwhile the answer is
    // dropped without an alert.
    QVSelfManager::sharedInstance().sendGetVerifyCodeCommandToServer(
        numberEditField()->text(), kCodeScope, [weak = AccountForm::weakScreen(this)](bool success, std::int32_t) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            AccountForm::hideProgressOver(*self, *self->finishButton_);
            if (!success) {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("REGISTER_ALERT_GET_VERIFY_CODE_FAILED"));
                return;
            }
            QVUtils::showAlert(std::nullopt, NSLocalizedString("REGISTER_ALERT_GET_VERIFY_CODE_SUCCEED"));
            self->fields_->countdown().start();
        });
    sendRegisterEvent(1);
}

// Tests the fields again at the tap and stops without a message when they aren't ready or there is
// no third-party account to register.
void ThirdPartyRegisterVerifyViewController::nextStepAction() {
    view()->endEditing(true);
    if (!checkFinishBtnState() || !thirdPartyAccount_) {
        return;
    }
    sendThirdPartyRegisterCommand(static_cast<unsigned>(thirdPartyAccount_->thirdPartyType.value_or(0)));
}

// Dereferences `thirdPartyAccount_` without a test of its own, so a caller has to make sure it is
// set, as `nextStepAction` does.
void ThirdPartyRegisterVerifyViewController::sendThirdPartyRegisterCommand(unsigned platform) {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    sendRegisterEvent(2);
    AccountForm::showProgressOver(*this, *finishButton_, "REGISTER_FILL_ALERT_REGISTING");
    const AppSettings& settings = AppSettings::sharedInstance();
    // A missing nickname or open id goes out as an empty string, so those keys are always present.
    // The platform is sent as text: 1 becomes "1".
    nlohmann::json parameters = {{"type", "1"},
                                 {"account", numberEditField()->text()},
                                 {"nickname", thirdPartyAccount_->nickname.value_or("")},
                                 {"password", ""},
                                 {"code", verifyEditField()->text()},
                                 {"client_id", settings.oauthClientID},
                                 {"client_secret", settings.oauthClientSecret},
                                 {"bind_type", std::to_string(platform)},
                                 {"open_id", thirdPartyAccount_->openid.value_or("")}};
    // A missing address, or one `isSendableAvatarURL` refuses, leaves the key out altogether, and
    // the registration goes on without a picture.
    if (const auto& icon = thirdPartyAccount_->third_party_icon_url; icon && isSendableAvatarURL(*icon)) {
        parameters["icon_url"] = *icon;
    }
    using Call = RestCall<QVThirdTokenResponse>;
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/thirdparty/register/"),
                    .parameters = std::move(parameters),
                    .preset = NetWorkPreset::JSON,
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .completion =
            [weak = AccountForm::weakScreen(this)](const Call::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                AccountForm::hideProgressOver(*self, *self->finishButton_);
                // Null for a failed call, an absent response and a response without data alike, so
                // one test below covers them all. Holding the pointer here also keeps the data
                // alive while `registerFinishAction` works with references into it.
                const std::shared_ptr<QVThirdData> data =
                    result.success && result.response ? result.response->data : nullptr;
                // An account without a token to sign in with is no sign-up.
                if (data && data->token && data->user) {
                    self->registerFinishAction(*data, *data->user);
                    return;
                }
                AccountForm::showRefusal(result, "REGISTER_FILL_ALERT_REGISTER_FAILED");
            },
    }
        .send();
}

// The token, the user, the save and the startup step are all in place before `logined` turns true,
// so code that reacts to the change finds them ready. The last event is sent after that.
void ThirdPartyRegisterVerifyViewController::registerFinishAction(const QVThirdData& data, const QVUser& user) {
    GlobalData& global = GlobalData::sharedInstance();
    // As received, without a refresh time: the post-login step renews it at once.
    global.setToken(data.token);
    // The new fields go into a copy that then replaces the current user, so the shared object
    // isn't changed in place. A current user has to exist, as it is dereferenced.
    auto merged = std::make_shared<QVUser>(*global.user());
    merged->copyUser(user);
    global.setUser(std::move(merged));
    global.saveCurrentUserInformation();
    global.starupTask = StartupTask::kFollowAccounts;
    global.logined.set(true);
    sendRegisterEvent(3);
}

}  // namespace quelto
