#pragma once
// The welcome page of a WeChat or QQ sign-up: the account's avatar and name, a greeting, the
// agreement line and the button that goes on to the phone number. The navigation bar is
// transparent over the page while it shows.

#include <memory>
#include <optional>

#include "BaseUI-Kit/QVBaseViewController.h"

namespace quelto {

class AttributedLabel;
class QVImageView;
class QVUser;
class UIButton;
class UIColor;

class ThirdPartyRegisteredViewController : public QVBaseViewController {
public:
    const std::shared_ptr<QVUser>& thirdPartyAccount() const { return thirdPartyAccount_; }
    void setThirdPartyAccount(std::shared_ptr<QVUser> account) {
        thirdPartyAccount_ = std::move(account);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    QVImageView* userImage() const { return userImage_.get(); }
    UIButton* nextButton() const { return nextButton_.get(); }
    AttributedLabel* protocolLable() const { return protocolLable_.get(); }

    void nextAction();

private:
    void setupUI();

    std::shared_ptr<QVUser> thirdPartyAccount_;
    std::shared_ptr<QVImageView> userImage_;
    std::shared_ptr<UIButton> nextButton_;
    std::shared_ptr<AttributedLabel> protocolLable_;
    // The bar's look before this page made it transparent.
    std::optional<UIColor> barBackground_;
    std::optional<UIColor> barTint_;
};

}  // namespace quelto
