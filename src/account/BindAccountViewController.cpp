/*
 * Lists the phone number of the signed-in user and one row each for WeChat and QQ, whose button
 * binds or unbinds that account. Binding first signs in with the platform to get an open id and
 * then posts it to the server, while unbinding posts the type alone; both meet in
 * sendBindingRequest. After a success the new state goes into boundArray_, from there into the
 * signed-in user, and the buttons are redrawn from that user. Platform descriptors carry the
 * differences, so the two services share one code path.
 */
#include "account/BindAccountViewController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVBtn.h"
#include "account/AccountForm.h"
#include "account/QVBoundAccount.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/SocialShareService.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

// What differs between WeChat and QQ: the type, the look of the row and the texts of outcomes.
struct BindAccountViewController::Platform {
    // This value is sent to the server as the type and compared with the type of the bound
    // accounts.
    const char* type;
    SocialPlatform social;
    const char* icon;
    // The title and the four outcome fields are keys for NSLocalizedString, not texts to show as
    // they are.
    const char* title;
    const char* bindSucceeded;
    const char* bindFailed;
    const char* unbindSucceeded;
    const char* unbindFailed;
};

namespace {

constexpr double kBindRowHeight = 50;
// The step is the 50 point row plus a gap of 2, so the three rows start at 74, 126 and 178, and
// the description below them at 232.
constexpr double kRowStep = 52;
constexpr double kFirstRowTop = 74;
constexpr double kTextLeft = 60;

}  // namespace

// The descriptors are function statics and live until the program ends, which is why button
// handlers and network callbacks may keep references to them. Any type other than the QQ one
// yields the WeChat descriptor, so callers pass only the two known types.
const BindAccountViewController::Platform& BindAccountViewController::platformOf(const std::string& type) {
    static const Platform kWeChat{kWeChatType,          SocialPlatform::WeChat, "share_wechat_default",
                                  "BIND_WECHAT",        "WECHAT_BIND_SUCCESS",  "WECHAT_BIND_FAILURE",
                                  "WECHAT_UNBIND_SUCCESS", "WECHAT_UNBIND_FAILURE"};
    static const Platform kQQ{kQQType,          SocialPlatform::QQ, "share_qq_default",  "BIND_QQ",
                              "QQ_BIND_SUCCESS", "QQ_BIND_FAILURE", "QQ_UNBIND_SUCCESS", "QQ_UNBIND_FAILURE"};
    return type == kQQType ? kQQ : kWeChat;
}

namespace {

// A user without a list counts as having nothing bound, and null entries in the list are passed
// over.
bool isBound(const std::optional<std::vector<std::shared_ptr<QVBoundAccount>>>& accounts, const std::string& type) {
    return accounts && std::ranges::any_of(*accounts, [&](const std::shared_ptr<QVBoundAccount>& account) {
               return account && account->type == type;
           });
}

}  // namespace

void BindAccountViewController::viewDidLoad() {
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    // boundArray_ gets fresh entries with only the type, so later changes to it do not touch the
    // objects the user holds. Null entries and other types are left out, which lets setBindState
    // dereference its entries without a check.
    for (const auto& account : user->bound_accounts.value_or(std::vector<std::shared_ptr<QVBoundAccount>>{})) {
        if (account && (account->type == kWeChatType || account->type == kQQType)) {
            auto entry = std::make_shared<QVBoundAccount>();
            entry->type = account->type;
            boundArray_.push_back(std::move(entry));
        }
    }
    BaseSetViewController::viewDidLoad();
    // This dereferences both platform buttons, so it must come after setupUI has created them.
    updataButtonState();
}

void BindAccountViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING_BIND_ACCOUNT"));
    const double width = view()->frame().size.width;
    auto phoneRow = QVUtils::insertView(CGRectMake(0, kFirstRowTop, width, kBindRowHeight), view());
    phoneRow->setBackgroundColor(UIColor::whiteColor());
    QVUtils::insertImgView(CGRectMake(10, 5, 40, 40), UIImage::imageNamed("icon_iph"), phoneRow.get());
    auto title = QVUtils::insertLabel(CGRectMake(kTextLeft, 0, width - kTextLeft, kBindRowHeight / 2),
                                      NSLocalizedString("BIND_PHONE_NUMBER"), phoneRow.get());
    title->setFont(UIFont::systemFontOfSize(17));
    // A user without a phone account gets the describing text alone.
    auto phone = QVUtils::insertLabel(
        CGRectMake(kTextLeft, kBindRowHeight / 2, width - kTextLeft, kBindRowHeight / 2),
        NSLocalizedString("BIND_PHONE_DESCRIBE") + GlobalData::sharedInstance().user()->phone_account.value_or(""),
        phoneRow.get());
    phone->setFont(UIFont::systemFontOfSize(15));
    phone->setTextColor(UIColor::darkGrayColor());

    // The last argument is the member that receives the new button, so buttonOf can find it later.
    insertPlatformRow(kFirstRowTop + kRowStep, platformOf(kWeChatType), wechatBtn_);
    insertPlatformRow(kFirstRowTop + 2 * kRowStep, platformOf(kQQType), qqBtn_);

    auto describe = QVUtils::insertLabel(CGRectMake(10, kFirstRowTop + 3 * kRowStep + 2, width - 20, 40),
                                         NSLocalizedString("BIND_DESCRIBE"), view());
    describe->setFont(UIFont::systemFontOfSize(15));
    describe->setTextColor(UIColor::colorWithRed(0.78, 0.78, 0.80, 1));
    describe->setNumberOfLines(0);
}

void BindAccountViewController::insertPlatformRow(double top, const Platform& platform,
                                                  std::shared_ptr<QVBtn>& button) {
    const double width = view()->frame().size.width;
    auto row = QVUtils::insertView(CGRectMake(0, top, width, kBindRowHeight), view());
    row->setBackgroundColor(UIColor::whiteColor());
    QVUtils::insertImgView(CGRectMake(10, 5, 40, 40), UIImage::imageNamed(platform.icon), row.get());
    auto title = QVUtils::insertLabel(CGRectMake(kTextLeft, 0, width - kTextLeft - 90, kBindRowHeight),
                                      NSLocalizedString(platform.title), row.get());
    title->setFont(UIFont::systemFontOfSize(17));
    // The title starts empty, since updataButtonState sets both text and colour from the bound
    // state.
    button = QVUtils::insertTextBtn(CGRectMake(width - 80, 10, 70, 30), "", row.get());
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->layer().cornerRadius = 5;
    button->layer().masksToBounds = true;
    // `platform` is captured by reference, which holds only for the static descriptors that
    // platformOf returns; a local Platform passed here would dangle by the time of the tap.
    button->addTarget(this, [this, &platform](UIControl*) { platformButtonAction(platform); },
                      UIControlEventTouchUpInside);
}

QVBtn& BindAccountViewController::buttonOf(const Platform& platform) const {
    // The type is a plain character pointer, so the string_view is needed to compare the
    // characters and not the addresses.
    return std::string_view(platform.type) == kQQType ? *qqBtn_ : *wechatBtn_;
}

// Reads the list of the signed-in user, not boundArray_, so a change has to reach the user before
// this is called. A bound platform gets the grey unbind button, an unbound one the orange bind
// button.
void BindAccountViewController::updataButtonState() {
    const auto& accounts = GlobalData::sharedInstance().user()->bound_accounts;
    for (const char* type : {kWeChatType, kQQType}) {
        QVBtn& button = buttonOf(platformOf(type));
        const bool bound = isBound(accounts, type);
        button.setTitle(NSLocalizedString(bound ? "UNBIND_ACCOUNT" : "BIND_ACCOUNT"), UIControlStateNormal);
        button.setBackgroundColor(bound ? UIColor::colorWithRed(0.78, 0.78, 0.80, 1) : UIColor::fromRGB(241, 122, 93));
        (std::string_view(type) == kQQType ? qqShowsBound_ : wechatShowsBound_) = bound;
    }
}

void BindAccountViewController::platformButtonAction(const Platform& platform) {
    // The button's look says which of the two it does.
    if (std::string_view(platform.type) == kQQType ? qqShowsBound_ : wechatShowsBound_) {
        unbind(platform);
    } else {
        bind(platform);
    }
}

void BindAccountViewController::bindWechat() { bind(platformOf(kWeChatType)); }
void BindAccountViewController::bindQQ() { bind(platformOf(kQQType)); }
void BindAccountViewController::unBindWechat() { unbind(platformOf(kWeChatType)); }
void BindAccountViewController::unBindQQ() { unbind(platformOf(kQQType)); }

// The platform login answers later, possibly after this screen has closed or another user has
// signed in. The weak reference covers the first case, and the session taken before the login
// covers the second.
void BindAccountViewController::bind(const Platform& platform) {
    SocialShareService::sharedInstance().loginWithPlatform(
        platform.social,
        [weak = AccountForm::weakScreen(this), &platform, session = SignInSession()](int responseCode) {
            auto self = weak.lock();
            // A closed screen, a login that did not succeed and a changed sign-in all end the
            // binding silently, before anything is stored or sent.
            if (!self || responseCode != SocialShareService::kLoginSucceeded || !session.isCurrent("binding")) {
                return;
            }
            const auto account = SocialShareService::sharedInstance().accountForPlatform(platform.social);
            // Only a non-empty id replaces the openid of the signed-in user, so an answer without
            // one leaves the stored value as it was.
            if (account && !account->userID.empty()) {
                QVContactsManager::changeSignedInUser([openID = account->userID](QVUser& user) { user.openid = openID; });
            }
            // The id just received has priority; without it the openid already stored with the
            // user is used.
            const std::optional<std::string> openID =
                account && !account->userID.empty() ? std::optional(account->userID)
                                                     : GlobalData::sharedInstance().user()->openid;
            // If the platform gave no id and the user has none stored, no request goes out and
            // only the log tells of it.
            if (!openID || openID->empty()) {
                debugLog("binding: the platform gave no account to bind");
                return;
            }
            self->sendBindCommandToServer(platform, *openID);
        });
}

void BindAccountViewController::sendBindCommandToServer(const Platform& platform, const std::string& openID) {
    sendBindingRequest(platform, true, "/account/thirdparty/bind/", {{"type", platform.type}, {"open_id", openID}});
}

// Needs no open id and no platform login, so the request starts at once.
void BindAccountViewController::unbind(const Platform& platform) {
    sendBindingRequest(platform, false, "/account/thirdparty/unbind/", {{"type", platform.type}});
}

// `binding` does not choose the request, which path and parameters already define; it selects the
// outcome texts and the state stored on success, so it has to agree with the path.
void BindAccountViewController::sendBindingRequest(const Platform& platform, bool binding, const std::string& path,
                                                   nlohmann::json parameters) {
    // The check comes before the button is disabled, because a return after that point would leave
    // the button dead with no completion to revive it. It also stands in for the request's own
    // check, which is switched off below.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // Blocks a second tap for the same platform until the answer arrives. The button of the other
    // platform stays usable, so one request for each can be under way together.
    buttonOf(platform).setEnabled(false);
    using Call = RestCall<QVReportResponse>;
    Call{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath(path),
                    .parameters = std::move(parameters),
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .completion =
            [weak = AccountForm::weakScreen(this), &platform, binding](const Call::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // Enabled ahead of the checks on the result, so that failure and refusal leave a
                // button that can be tried again.
                self->buttonOf(platform).setEnabled(true);
                // Only a failure of the HTTP call shows the failure text. An answer that came
                // through without success falls to the next check, which leaves state and buttons
                // unchanged and shows nothing from here.
                if (result.httpFailure) {
                    QVUtils::showAlert(std::nullopt,
                                       NSLocalizedString(binding ? platform.bindFailed : platform.unbindFailed));
                    return;
                }
                if (!result.success) {
                    return;
                }
                // The state is stored first because updataButtonState reads it back from the
                // signed-in user; in the reverse order the button would keep its old label.
                self->setBindState(platform, binding);
                self->updataButtonState();
                QVUtils::showAlert(std::nullopt,
                                   NSLocalizedString(binding ? platform.bindSucceeded : platform.unbindSucceeded));
            },
    }
        .send();
}

void BindAccountViewController::setBindState(const Platform& platform, bool bound) {
    const std::string type = platform.type;
    // Removing the type before adding it keeps at most one entry for each platform. Binding QQ
    // with WeChat and QQ already listed removes the old QQ entry and appends a new one, so the
    // list still has two.
    std::erase_if(boundArray_, [&](const std::shared_ptr<QVBoundAccount>& account) { return account->type == type; });
    if (bound) {
        auto entry = std::make_shared<QVBoundAccount>();
        entry->type = type;
        boundArray_.push_back(std::move(entry));
    }
    // The lambda captures the list by value, so it carries the state of this moment and does not
    // depend on the screen.
    QVContactsManager::changeSignedInUser(
        [accounts = boundArray_](QVUser& user) {
            // Capturing the vector copies only the shared pointers, so each entry is cloned as
            // well; otherwise the user and boundArray_ would hold the same objects.
            std::vector<std::shared_ptr<QVBoundAccount>> copies;
            for (const auto& account : accounts) {
                copies.push_back(std::make_shared<QVBoundAccount>(*account));
            }
            user.bound_accounts = std::move(copies);
        },
        /*saveSignIn=*/false);
}

}  // namespace quelto
