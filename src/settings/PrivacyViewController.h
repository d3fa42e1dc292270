#pragma once
// The privacy policy: the server's HTML text (GET "/setting/policy/", no token, in the
// language the string table names) shown as a web page under a settings bar with only the back
// button. It hides the navigation controller's own bar while it shows and gives it back when
// left, if it was shown when the page loaded. Its links open in the in-app browser. It works
// without a signed-in user; failures leave the page empty, without a message.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class SettingNavigationBar;
class WebPageView;

class PrivacyViewController : public QVViewController {
public:
    PrivacyViewController() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    WebPageView* webView() const { return webView_.get(); }
    SettingNavigationBar* settingNavigationBar() const { return navigationBar_.get(); }
    bool navInitialHidden() const { return navInitialHidden_; }

    void setupUI();
    void requrestPrivacy();

private:
    void openLink(const std::string& url);

    std::shared_ptr<SettingNavigationBar> navigationBar_;
    std::shared_ptr<WebPageView> webView_;
    bool navInitialHidden_ = false;
};

}  // namespace quelto
