#pragma once
// The in-app web browser (a published component), as far as the app asks of it: a screen that
// is told which address to show, with the bar's colour, the tint of its controls and whether
// it offers its action button. It fetches the page (WebPageFetcher: http and https only,
// bounded, certificates checked) and shows it as styled text in a WebPageView, with the page's
// title in the bar; nothing of the page runs, and only its http and https pictures load. A line
// of text says when the page is coming and why it cannot come. A link tapped in the page opens
// in the same browser. It shows its navigation bar while on top.
//
// Main thread. The fetch holds the screen weakly and is stopped with it, so a screen closed
// while its page is coming goes at once and hears nothing later.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/HTTPRequestHandle.h"
#include "services/WebPageFetcher.h"
#include "ui/UIColor.h"
#include "ui/UIViewController.h"

namespace quelto {

class UILabel;
class WebPageView;

class WebBrowserViewController : public UIViewController {
public:
    enum class State { Empty, Loading, Loaded, Failed };

    WebBrowserViewController() = default;
    ~WebBrowserViewController() override;

    // Fetches `url` and shows it, in place of what was shown or still coming.
    void loadURL(std::string url);
    // The address asked for last, if any.
    const std::optional<std::string>& URL() const { return url_; }
    State state() const { return state_; }
    // The string key of the line shown while loading or after a failure; empty otherwise.
    const std::string& messageKey() const { return messageKey_; }
    WebPageView* pageView() const { return pageView_.get(); }
    UILabel* messageLabel() const { return messageLabel_.get(); }

    bool showsActionButton() const { return showsActionButton_; }
    void setShowsActionButton(bool shows) { showsActionButton_ = shows; }
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) { tintColor_ = color; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = color; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The key of the line that tells a failure.
    static const char* failureMessageKey(WebPageFetcher::Failure failure);

private:
    void pageFetched(std::uint64_t load, const WebPageFetcher::Result& result);
    void showState();

    std::optional<std::string> url_;
    State state_ = State::Empty;
    std::string messageKey_;
    // Counts the loads, so that only the answer of the latest is shown.
    std::uint64_t loadNumber_ = 0;
    HTTPRequestHandle fetch_;
    bool showsActionButton_ = true;
    std::optional<UIColor> tintColor_;
    std::optional<UIColor> barTintColor_;
    std::shared_ptr<WebPageView> pageView_;
    std::shared_ptr<UILabel> messageLabel_;
};

}  // namespace quelto
