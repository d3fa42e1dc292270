#include "editors/ChooseAddressViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kAddressBackground = UIColor::fromRGB(242, 242, 242);
constexpr double kAddressInset = 6;
constexpr double kAddressFieldHeight = 36;
constexpr double kAddressIconSide = 18;
constexpr double kAddressStatusArea = 24;
constexpr double kAddressButtonGap = 10;

}  // namespace

void ChooseAddressViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kAddressBackground);
    setupNav();
    setupSearchView();
}

void ChooseAddressViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("MAP_SEARCH_TITLE"));
    const double width = bar->frame().size.width;
    const double side = kTitleBarHeight - kAddressStatusArea;
    auto back = QVUtils::insertBgImgBtn(CGRectMake(kAddressButtonGap, kAddressStatusArea, side, side),
                                        UIImage::imageNamed("nav_icon_back_default"), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    const std::string save = NSLocalizedString("GLOBAL_SAVE");
    const double saveWidth =
        QVUtils::computeTextSize(save, UIFont::systemFontOfSize(15), CGSizeMake(width, side)).width + kAddressButtonGap;
    auto saveBtn = QVUtils::insertTextBtn(
        CGRectMake(width - saveWidth - kAddressButtonGap, kAddressStatusArea, saveWidth, side), save, bar);
    saveBtn->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    saveBtn->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    saveBtn->addTarget(this, [this](UIControl*) { saveAction(); }, UIControlEventTouchUpInside);
}

void ChooseAddressViewController::setupSearchView() {
    const double width = view()->frame().size.width;
    searchView_ = QVUtils::insertView(CGRectMake(0, kTitleBarHeight, width, kSearchBarHeight), view());
    searchView_->setBackgroundColor(kAddressBackground);
    searchTextField_ = QVUtils::insertTextField(
        CGRectMake(kAddressInset, (kSearchBarHeight - kAddressFieldHeight) / 2, width - 2 * kAddressInset,
                   kAddressFieldHeight),
        originString_, "", searchView_.get());
    searchTextField_->setBorderStyle(UITextBorderStyle::None);
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setReturnKeyType(UIReturnKeyType::Done);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    auto icon = std::make_shared<UIView>(CGRectMake(0, 0, kAddressFieldHeight, kAddressFieldHeight));
    QVUtils::insertImgView(CGRectMake((kAddressFieldHeight - kAddressIconSide) / 2,
                                      (kAddressFieldHeight - kAddressIconSide) / 2, kAddressIconSide, kAddressIconSide),
                           UIImage::imageNamed("search_icon"), icon.get());
    searchTextField_->setLeftView(icon);
    searchTextField_->setDelegate(this);
    searchTextField_->addTarget(this, [this](UIControl*) { textFieldDidChange(); }, UIControlEventEditingChanged);
    searchTextField_->becomeFirstResponder();
}

void ChooseAddressViewController::textFieldDidChange() {
    QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxLength), searchTextField_.get());
}

bool ChooseAddressViewController::textFieldShouldReturn(UITextField* textField) {
    textField->resignFirstResponder();
    return true;
}

void ChooseAddressViewController::saveAction() {
    const std::string text = QVUtils::trimmedWhiteSpace(searchTextField_->text());
    if (text.empty()) {
        QVUtils::shakeX(searchTextField_.get());
        return;
    }
    if (addressHandle_) {
        addressHandle_(text, false, 0, 0);
    }
    view()->endEditing(true);
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

}  // namespace quelto
