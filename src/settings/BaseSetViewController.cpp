/*
 * Gives settings screens their load sequence and their shared parts. viewDidLoad colours the page
 * and calls the screen's own setupUI, which inserts the bar and scroller and fills them with rows
 * and spacers from the helpers here. The bar is owned by the screen, while the confirmation sheet
 * is only watched through a weak pointer.
 */
#include "settings/BaseSetViewController.h"

#include "BaseUI-Kit/QVConfirmSheet.h"
#include "settings/SettingNavigationBar.h"
#include "ui/ActionSheet.h"
#include "ui/MGLine.h"
#include "ui/MGScrollView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"

namespace quelto {

void BaseSetViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kPageColor);
    // Runs after the base class has loaded and the page colour is set, so a screen's setupUI can
    // build on both and override the colour.
    setupUI();
}

std::shared_ptr<UIImageView> BaseSetViewController::getDetailImageView() {
    auto arrow = std::make_shared<UIImageView>(CGRectMake(0, 0, 33, 43));
    arrow->setImage(UIImage::imageNamed("btn_next"));
    return arrow;
}

std::shared_ptr<MGLine> BaseSetViewController::getFreeDetailLine() {
    auto line = std::make_shared<MGLine>(CGSizeMake(view()->frame().size.width, kSpacerHeight));
    line->setBackgroundColor(kPageColor);
    return line;
}

std::shared_ptr<MGLine> BaseSetViewController::getNormalMGLine(const std::optional<std::string>& text,
                                                               std::function<void()> block) {
    auto line = std::make_shared<MGLine>(CGSizeMake(view()->frame().size.width, kRowHeight));
    line->setFont(UIFont::systemFontOfSize(15));
    line->setTextColor(kRowTextColor);
    line->setBackgroundColor(UIColor::whiteColor());
    line->setLeftPadding(16);
    line->setBottomBorder(kBorderColor, kBorderHeight);
    if (text) {
        line->setLeftItems({*text});
    }
    // Set for inert rows too; a caller wanting no arrow replaces the right items afterwards.
    line->setRightItems({getDetailImageView()});
    if (block) {
        line->setOnTap(std::move(block));
    }
    return line;
}

std::shared_ptr<SettingNavigationBar> BaseSetViewController::insertSettingNavigationBar(const std::string& title) {
    navigationBar_ = SettingNavigationBar::insert(title, *this);
    return navigationBar_;
}

std::shared_ptr<MGScrollView> BaseSetViewController::insertPageScroller() {
    const CGSize size = view()->frame().size;
    // Starts below the bar and is shorter by the bar's height, so its lower edge meets the view's.
    auto scroller = std::make_shared<MGScrollView>(
        CGRectMake(0, SettingNavigationBar::kBarHeight, size.width, size.height - SettingNavigationBar::kBarHeight));
    scroller->setBackgroundColor(kPageColor);
    view()->addSubview(scroller);
    return scroller;
}

void BaseSetViewController::showConfirmationSheet(const std::string& title, const std::string& confirm,
                                                  const std::string& cancel, std::function<void()> confirmed,
                                                  std::function<void()> cancelled) {
    // Held weakly, so this screen does not keep a closed sheet alive.
    confirmationSheet_ = QVConfirmSheet::show(title, confirm, cancel, view(), std::move(confirmed), std::move(cancelled));
}

void BaseSetViewController::pushScreen(std::shared_ptr<UIViewController> screen) {
    // Outside a navigation stack there is nowhere to push, and the screen is dropped.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(screen), true);
    }
}

ActionSheet* BaseSetViewController::confirmationSheet() const {
    // The lock ends with this call, so the returned pointer is for immediate use and must not be
    // stored.
    const auto sheet = confirmationSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

}  // namespace quelto
