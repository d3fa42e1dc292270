/*
 * Shows one HTML text fetched from the server and manages the navigation bar around it.
 * viewDidLoad notes the bar's state and calls setupUI, which builds the page and ends by starting
 * the request; the answer is loaded into the web view. Each appearance hides the navigation
 * controller's bar, and each disappearance shows it again unless it was hidden at first. Links
 * tapped in the text leave through openLink as a notification.
 */
#include "settings/PrivacyViewController.h"

#include "BaseUI-Kit/QVBaseCard.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVTextResponse.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "settings/SettingNavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/WebPageView.h"

namespace quelto {

// The policy is the answer's `data`, one HTML text.
using QVPrivacyResponse = QVTextResponse;

void PrivacyViewController::viewDidLoad() {
    UINavigationController* navigation = navigationController();
    // Read here because viewWillAppear hides the bar later; noted after that, the state would be
    // hidden whatever it had been. Without a navigation controller it stays false, and the other
    // two methods then skip the bar.
    navInitialHidden_ = navigation && navigation->isNavigationBarHidden();
    QVViewController::viewDidLoad();
    setupUI();
}

void PrivacyViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void PrivacyViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    if (UINavigationController* navigation = navigationController(); navigation && !navInitialHidden_) {
        navigation->setNavigationBarHidden(false, animated);
    }
}

void PrivacyViewController::setupUI() {
    view()->setBackgroundColor(UIColor::whiteColor());
    // Its bar shows no title; the screen reader still names the page.
    setTitle(NSLocalizedString("SETTING_PRIVACY"));
    navigationBar_ = SettingNavigationBar::insert("", *this);
    const CGSize size = view()->frame().size;
    webView_ = std::make_shared<WebPageView>(
        CGRectMake(0, SettingNavigationBar::kBarHeight, size.width, size.height - SettingNavigationBar::kBarHeight));
    // The page owns the web view, and the web view keeps this handler. A strong pointer to the
    // page in it would form a cycle and neither would be freed.
    webView_->setLinkHandler([weak = weak_from_this()](const std::string& url) {
        if (const auto self = std::static_pointer_cast<PrivacyViewController>(weak.lock())) {
            self->openLink(url);
        }
    });
    view()->addSubview(webView_);
    // Comes last because the answer is written into webView_ without a check.
    requrestPrivacy();
}

void PrivacyViewController::requrestPrivacy() {
    showWaittingView();
    RestCall<QVPrivacyResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/setting/policy/"),
                    .preset = NetWorkPreset::JSON,
                    .networkCheck = NetworkCheck::None,
                    // Asked without a token: a 401 here says nothing of the sign-in.
                    .postsTokenExpiry = false,
                    .headers = {{"Accept-Language", NSLocalizedString("GLOBAL_LANGUAGE_LOCATION")}}},
        .completion =
            [weak = weak_from_this()](const RestCall<QVPrivacyResponse>::Result& result) {
                const auto self = std::static_pointer_cast<PrivacyViewController>(weak.lock());
                if (!self) {
                    return;
                }
                // Taken down before the result is looked at, so a failure or an answer without
                // `data` does not leave the waiting view up.
                self->hideWaittingView();
                if (result.success && result.response && result.response->data) {
                    self->webView_->loadHTMLString(*result.response->data);
                }
            },
    }
        .send();
}

// In the app's own browser, as a link in a post or a chat opens, in the app's colours.
void PrivacyViewController::openLink(const std::string& url) {
    // The address travels as a std::string inside the std::any, so a receiver has to cast it back
    // to exactly that type.
    NotificationCenter::defaultCenter().post(Notification{QVBaseCard::kBrowserURLMessage, std::any(url), nullptr, {}});
}

}  // namespace quelto
