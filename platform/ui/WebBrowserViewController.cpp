#include "ui/WebBrowserViewController.h"

#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"

namespace quelto {

void WebBrowserViewController::loadURL(std::string url) {
    url_ = std::move(url);
    setTitle(*url_);
    showAddress();
}

void WebBrowserViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    const CGRect bounds = view()->bounds();
    addressLabel_ = std::make_shared<UILabel>(
        CGRectMake(10, 74, bounds.size.width - 20, bounds.size.height - 84));
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setFont(UIFont::systemFontOfSize(15));
    view()->addSubview(addressLabel_);
    showAddress();
}

void WebBrowserViewController::viewWillAppear(bool animated) {
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setBarTintColor(barTintColor_);
    }
}

void WebBrowserViewController::showAddress() {
    if (addressLabel_) {
        addressLabel_->setText(url_.value_or(""));
    }
}

}  // namespace quelto
