/*
 * Drives one page load at a time and turns its stage into what the screen shows. loadURL starts a
 * fetch and hands the answer to pageFetched, which keeps either a failure's message key or the
 * loaded page; both then call showState to bring the views in line. A load may be asked for before
 * the view exists, so the stage lives in fields and viewDidLoad ends by applying it.
 */
#include "ui/WebBrowserViewController.h"

#include "foundation/LocalizedStringTable.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/WebPageView.h"

namespace quelto {

namespace {

// The page lies under the navigation bar.
constexpr double kBrowserBarHeight = 64;
constexpr double kMessageInset = 20;
constexpr double kMessageHeight = 60;

}  // namespace

WebBrowserViewController::~WebBrowserViewController() { fetch_.cancel(); }

const char* WebBrowserViewController::failureMessageKey(WebPageFetcher::Failure failure) {
    using Failure = WebPageFetcher::Failure;
    switch (failure) {
        case Failure::NotWebAddress:
            return "WEB_BROWSER_NOT_WEB_ADDRESS";
        case Failure::TooLarge:
            return "WEB_BROWSER_PAGE_TOO_LARGE";
        case Failure::NotAPage:
            return "WEB_BROWSER_NOT_A_PAGE";
        case Failure::Untrusted:
            return "WEB_BROWSER_UNTRUSTED";
        case Failure::BadStatus:
            return "WEB_BROWSER_BAD_STATUS";
        // Leaves the switch for the shared return, so a value outside the listed cases still gets
        // a key.
        case Failure::Unreachable:
            break;
    }
    return "WEB_BROWSER_UNREACHABLE";
}

void WebBrowserViewController::loadURL(std::string url) {
    fetch_.cancel();
    url_ = std::move(url);
    setTitle(*url_);
    state_ = State::Loading;
    messageKey_ = "WEB_BROWSER_LOADING";
    showState();
    // Guards against an answer that arrives despite the cancel: once load 2 has started, an answer
    // marked 1 no longer matches loadNumber_ and pageFetched drops it.
    const std::uint64_t load = ++loadNumber_;
    fetch_ = WebPageFetcher::sharedInstance().fetch(
        *url_, [weak = weak_from_this(), load](const WebPageFetcher::Result& result) {
            if (const auto self = std::static_pointer_cast<WebBrowserViewController>(weak.lock())) {
                self->pageFetched(load, result);
            }
        });
}

void WebBrowserViewController::pageFetched(std::uint64_t load, const WebPageFetcher::Result& result) {
    if (load != loadNumber_) {
        return;
    }
    fetch_ = {};
    if (!result.html) {
        state_ = State::Failed;
        messageKey_ = failureMessageKey(result.failure);
        showState();
        return;
    }
    state_ = State::Loaded;
    messageKey_.clear();
    // Asking for the view loads it if need be, and viewDidLoad creates pageView_, which the next
    // line dereferences.
    view();
    pageView_->loadData(*result.html, result.charset, url_);
    // A page without a title keeps the address that loadURL put in the bar.
    if (const std::string& title = pageView_->document().title; !title.empty()) {
        setTitle(title);
    }
    showState();
}

void WebBrowserViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    const CGRect bounds = view()->bounds();
    pageView_ = std::make_shared<WebPageView>(
        CGRectMake(0, kBrowserBarHeight, bounds.size.width, bounds.size.height - kBrowserBarHeight));
    // A link opens here, in place of the page.
    pageView_->setLinkHandler([this](const std::string& url) { loadURL(url); });
    view()->addSubview(pageView_);
    messageLabel_ = std::make_shared<UILabel>(CGRectMake(kMessageInset, kBrowserBarHeight + 2 * kMessageInset,
                                                         bounds.size.width - 2 * kMessageInset, kMessageHeight));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(NSTextAlignment::Center);
    messageLabel_->setFont(UIFont::systemFontOfSize(15));
    messageLabel_->setTextColor(UIColor::fromRGB(143, 143, 148));
    view()->addSubview(messageLabel_);
    showState();
}

void WebBrowserViewController::viewWillAppear(bool animated) {
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        // The colour is applied only here, so one set while the screen is on show waits for the
        // next appearance.
        navigation->navigationBar().setBarTintColor(barTintColor_);
    }
}

void WebBrowserViewController::showState() {
    // Stands for both views, as viewDidLoad creates the page and the label before it calls
    // showState.
    if (!pageView_) {
        return;
    }
    pageView_->setHidden(state_ != State::Loaded);
    // Before the first load the key is empty and the state is Empty, so both the label and the
    // page are hidden.
    messageLabel_->setHidden(messageKey_.empty());
    messageLabel_->setText(messageKey_.empty() ? std::string() : NSLocalizedString(messageKey_));
}

}  // namespace quelto
