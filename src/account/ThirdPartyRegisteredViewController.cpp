/*
 * Lays out a one-time page from the social account and hands the same account on to the phone
 * number page. setupUI reads the account once, while the view loads, so it has to be set before
 * that; a later change reaches only the page pushed by nextAction. The navigation bar is shared
 * with the other pages on the stack, so its colours are borrowed: viewWillAppear saves and clears
 * them, viewWillDisappear puts them back.
 */
#include "account/ThirdPartyRegisteredViewController.h"

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "account/AccountForm.h"
#include "account/ThirdPartyRegisterVerifyViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "ui/AttributedLabel.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"

namespace quelto {

namespace {

constexpr double kWelcomeAvatarSide = 80;
constexpr double kLineHeight = 22;

const UIColor kPaleGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

void ThirdPartyRegisteredViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    view()->setBackgroundColor(QVColors::kAppGreen);
    setupUI();
    AccountForm::endEditingOnTap(*view());
}

void ThirdPartyRegisteredViewController::viewWillAppear(bool animated) {
    QVBaseViewController::viewWillAppear(animated);
    AccountForm::setNavigationBarShown(*this, true, animated);
    if (UINavigationController* navigation = navigationController()) {
        UINavigationBar& bar = navigation->navigationBar();
        // The colours are read before they are cleared; the other way round, the clear colour
        // would be saved and later put back as the bar's own look.
        barBackground_ = bar.backgroundColor();
        barTint_ = bar.barTintColor();
        bar.setBackgroundColor(UIColor::clearColor());
        bar.setBarTintColor(UIColor::clearColor());
    }
}

// Runs when the next page is pushed as well as when this one is left, so the neighbouring page
// gets the bar in its own colours. Coming back goes through viewWillAppear, which saves and clears
// them again.
void ThirdPartyRegisteredViewController::viewWillDisappear(bool animated) {
    QVBaseViewController::viewWillDisappear(animated);
    if (UINavigationController* navigation = navigationController()) {
        UINavigationBar& bar = navigation->navigationBar();
        bar.setBackgroundColor(barBackground_);
        bar.setBarTintColor(barTint_);
    }
}

void ThirdPartyRegisteredViewController::setupUI() {
    const CGSize screen = QVUtils::screenSize();
    const double width = screen.width - 2 * AccountForm::kSideMargin;
    const double avatarTop = AccountForm::firstRowTop();
    userImage_ =
        std::make_shared<QVImageView>(CGRectMake((screen.width - kWelcomeAvatarSide) / 2, avatarTop,
                                                 kWelcomeAvatarSide, kWelcomeAvatarSide));
    userImage_->modifyToAvatarEffect();
    // Without an account the page is still built: no picture address, an empty name before the
    // greeting, and the default picture.
    const std::optional<std::string> iconURL =
        thirdPartyAccount_ ? thirdPartyAccount_->third_party_icon_url : std::nullopt;
    userImage_->setImageFromURL(iconURL,
                                UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    view()->addSubview(userImage_);

    const auto addLine = [&](const std::string& text, double top, double fontSize,
                             const UIColor& colour) {
        auto label = QVUtils::insertLabel(
            CGRectMake(AccountForm::kSideMargin, top, width, kLineHeight), text, view());
        label->setFont(UIFont::systemFontOfSize(fontSize));
        label->setTextColor(colour);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setNumberOfLines(1);
    };
    const std::string nickname =
        thirdPartyAccount_ ? thirdPartyAccount_->nickname.value_or("") : "";
    // The first line starts 20 pt under the 80 pt avatar. From avatarTop the four lines sit at
    // 100, 122, 164 and 186 and the button at 250, since each step added to top holds the 22 pt
    // line just placed plus the gap after it.
    double top = avatarTop + 100;
    addLine(nickname + NSLocalizedString("THIRD_PARTY_HELLO"), top, 20, UIColor::whiteColor());
    top += kLineHeight;
    addLine(NSLocalizedString("THIRD_PARTY_WELCOME"), top, 20, UIColor::whiteColor());
    top += 42;
    addLine(NSLocalizedString("THIRD_PARTY_NEXT_LABLE1"), top, 15, kPaleGrey);
    top += kLineHeight;
    addLine(NSLocalizedString("THIRD_PARTY_NEXT_LABLE2"), top, 15, kPaleGrey);
    top += 64;

    nextButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    nextButton_->setFrame(CGRectMake(AccountForm::kSideMargin, top, width, 50));
    nextButton_->setBackgroundColor(UIColor::whiteColor());
    nextButton_->setTitle(NSLocalizedString("REGISTER_BUTTON_NEXT"), UIControlStateNormal);
    nextButton_->setTitleColor(QVColors::kAppGreen, UIControlStateNormal);
    nextButton_->titleLabel()->setFont(UIFont::systemFontOfSize(20));
    nextButton_->layer().cornerRadius = 5;
    nextButton_->layer().masksToBounds = true;
    nextButton_->addTarget(this, &ThirdPartyRegisteredViewController::nextAction,
                           UIControlEventTouchUpInside);
    view()->addSubview(nextButton_);

    // Placed from the bottom of the screen, not from the running top, so it does not move with the
    // lines above.
    protocolLable_ = AccountForm::insertAgreementLabel(
        CGPointMake(AccountForm::kSideMargin, screen.height - 150), width, kPaleGrey,
        UIColor::fromRGB(241, 122, 93), QVColors::kAppGreen, *view());
}

void ThirdPartyRegisteredViewController::nextAction() {
    view()->endEditing(true);
    auto next = std::make_shared<ThirdPartyRegisterVerifyViewController>();
    // Both pages hold the same account object, and it is set before the push so that it is there
    // when the next page's view loads.
    next->setThirdPartyAccount(thirdPartyAccount_);
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(next), true);
    }
}

}  // namespace quelto
