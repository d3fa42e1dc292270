/*
 * Builds a read-only page by hand: viewDidLoad lays down a coloured title bar with a back button,
 * then a text view that fills the rest of the screen. The frames are computed once from the size
 * the view has at that moment, so nothing here follows a later size change. The account has to be
 * set before the view loads, because its text is copied into the text view during that step.
 */
#include "account/AuthenticationViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextView.h"

namespace quelto {

namespace {

constexpr double kBarHeight = 64;
constexpr double kStatusBarHeight = 24;
constexpr double kTitleSideSpace = 50;
// The text starts 20 points below the 64 point bar.
constexpr double kBodyTop = 84;
constexpr double kBodyMargin = 6;

}  // namespace

void AuthenticationViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupNav();
    setupUI();
}

void AuthenticationViewController::setupNav() {
    const double width = view()->frame().size.width;
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, width, kBarHeight));
    bar->setBarTintColor(UIColor::fromRGB(46, 183, 144));
    bar->setTranslucent(false);
    view()->addSubview(bar);
    // The side space of 50 on both sides keeps the centred title clear of the back button, which
    // spans 10 to 50. A 320 point wide view leaves 220 points for the title.
    auto title = QVUtils::insertLabel(CGRectMake(kTitleSideSpace, kStatusBarHeight, width - 2 * kTitleSideSpace,
                                                 kBarHeight - kStatusBarHeight),
                                      NSLocalizedString("AUTHENTICATION_TITLE"), bar.get());
    title->setFont(UIFont::boldSystemFontOfSize(18));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setAccessibilityTraits(UIAccessibilityTraitHeader);
    auto back = QVUtils::insertBackBtn(CGRectMake(10, kStatusBarHeight, 40, 40), bar.get());
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
}

void AuthenticationViewController::setupUI() {
    const CGSize size = view()->frame().size;
    // Without an account, or with one that has no account_info, the page still opens, with an
    // empty text.
    textView_ = QVUtils::insertTextView(
        CGRectMake(kBodyMargin, kBodyTop, size.width - 2 * kBodyMargin, size.height - kBodyTop),
        user_ ? user_->account_info.value_or("") : "", view());
    textView_->setFont(UIFont::systemFontOfSize(15));
    textView_->setTextColor(UIColor::fromRGB(50, 50, 50));
    textView_->setEditable(false);
}

}  // namespace quelto
