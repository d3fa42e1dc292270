// The main screen's answers to what cards and pages ask of it: a web page, a phone call.

#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "services/UIApplication.h"
#include "shell/ViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationController.h"
#include "ui/WebBrowserViewController.h"

namespace quelto {

void ViewController::browserURLAction(const Notification& notification) {
    const auto* url = notification.objectAs<std::string>();
    if (!url) {
        return;
    }
    // Addresses come from other people's text: only web pages open, never a file or an app.
    if (!QVUtils::isWebAddress(*url)) {
        debugLog("Not opened in the browser: not an http or https address");
        return;
    }
    UIViewController* top = QVUtils::topMostController();
    UINavigationController* navigation = top ? top->navigationController() : nullptr;
    if (!navigation) {
        return;
    }
    auto browser = std::make_shared<WebBrowserViewController>();
    browser->setShowsActionButton(false);
    browser->setTintColor(UIColor::whiteColor());
    browser->setBarTintColor(QVColors::kAppGreen);
    browser->loadURL(*url);
    navigation->pushViewController(browser, true);
}

void ViewController::makeCallAction(const Notification& notification) {
    const auto* number = notification.objectAs<std::string>();
    const std::optional<std::string> url = number ? QVUtils::telephoneURL(*number) : std::nullopt;
    if (!url) {
        return;
    }
    // One confirmation at a time: the newest number replaces one still asking.
    if (makeCallAlertView_) {
        makeCallAlertView_->setDelegate(nullptr);
        makeCallAlertView_->dismissWithClickedButtonIndex(
            makeCallAlertView_->cancelButtonIndex().value_or(0), false);
    }
    makeCallURL_ = *url;
    makeCallAlertView_ =
        std::make_shared<UIAlertView>("", *number, this, NSLocalizedString("GLOBAL_CANCEL"),
                                      std::vector<std::string>{NSLocalizedString("GLOBAL_CALL")});
    makeCallAlertView_->show();
}

void ViewController::makeCallAlertClicked(std::size_t buttonIndex) {
    const bool call = buttonIndex != makeCallAlertView_->cancelButtonIndex();
    makeCallAlertView_.reset();
    if (call) {
        UIApplication::sharedApplication().openURL(makeCallURL_);
    }
}

}  // namespace quelto
