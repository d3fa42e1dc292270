/*
 * Lays out a page with one text field and wires its controls to hooks that the subclass fills. The
 * save button and the keyboard's return key both end in saveAction. Nothing here closes the page
 * after saving, so saveAction has to call finish itself when the value is accepted.
 */
#include "editors/QVFieldPageViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kFieldPageBackground = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kFieldPageText = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);
// Top edge of the bar's buttons; their height is what remains of the bar, so a bar 64 high gives
// 64 - 24 = 40.
constexpr double kFieldPageStatusArea = 24;
constexpr double kFieldPageButtonGap = 10;

}  // namespace

void QVFieldPageViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kFieldPageBackground);
    setupNav();
    setupUI();
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, view());
    // Must stay after setupUI, which creates the field; before that the pointer is null.
    field_->becomeFirstResponder();
}

void QVFieldPageViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString(titleKey()));
    const double width = bar->frame().size.width;
    const double side = kTitleBarHeight - kFieldPageStatusArea;
    auto back = QVUtils::insertBackBtn(CGRectMake(kFieldPageButtonGap, kFieldPageStatusArea, side, side), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    const std::string save = NSLocalizedString("GLOBAL_SAVE");
    // Measured in the regular font although the title is drawn bold, with the gap added as spare
    // width. A measured 30 gives a button 40 wide; on a bar of 320 it starts at 270 and ends 10
    // short of the edge.
    const double saveWidth =
        QVUtils::computeTextSize(save, UIFont::systemFontOfSize(15), CGSizeMake(width, side)).width + kFieldPageButtonGap;
    saveBtn_ = QVUtils::insertTextBtn(
        CGRectMake(width - saveWidth - kFieldPageButtonGap, kFieldPageStatusArea, saveWidth, side), save, bar);
    saveBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    saveBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    saveBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    saveBtn_->addTarget(this, [this](UIControl*) { saveAction(); }, UIControlEventTouchUpInside);
}

void QVFieldPageViewController::setupUI() {
    field_ = QVUtils::insertTextField(CGRectMake(0, kFieldTop, view()->frame().size.width, kFieldHeight), "", "", view());
    field_->setBorderStyle(UITextBorderStyle::None);
    field_->setBackgroundColor(UIColor::whiteColor());
    field_->setTextColor(kFieldPageText);
    field_->setFont(UIFont::systemFontOfSize(15));
    field_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field_->setReturnKeyType(UIReturnKeyType::Done);
    field_->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 1)));
    field_->setDelegate(this);
    field_->addTarget(this, [this](UIControl*) { textFieldDidChange(); }, UIControlEventEditingChanged);
    // The field says what it holds as the page's title does.
    field_->setAccessibilityLabel(NSLocalizedString(titleKey()));
    // Runs last so that the subclass can override the settings above, and still before the
    // keyboard is raised in viewDidLoad.
    configureField(*field_);
}

void QVFieldPageViewController::tapAction() { view()->endEditing(true); }

// This path does not look at the save button, so disabling the button does not stop a save. Checks
// on the value belong in saveAction.
bool QVFieldPageViewController::textFieldShouldReturn(UITextField* /*textField*/) {
    saveAction();
    return true;
}

// Without a navigation controller only the editing ends and the page stays.
void QVFieldPageViewController::finish() {
    view()->endEditing(true);
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

}  // namespace quelto
