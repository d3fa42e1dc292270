/*
 * Builds the one-field editing screen and guards the length of its text; subclasses supply the
 * title key, the starting text and the save. Typing is checked twice: acceptsChange judges an edit
 * before it goes in, and the editing-changed handler trims the field afterwards. The save button
 * and the return key both end in saveAction.
 */
#include "groups/GroupFieldEditorViewController.h"

#include "BaseUI-Kit/QVSaveBar.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "ui/UIButton.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kFieldEditorPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr double kFieldEditorFieldMargin = 10;

}  // namespace

void GroupFieldEditorViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kFieldEditorPageGrey);
    saveButton_ = QVSaveBar::insert(*this, NSLocalizedString(titleKey()), NSLocalizedString("POST_PERMISSION_SAVE"),
                                    {.back = [this] { cancelAction(); }, .save = [this] { saveAction(); }, .titleTap = {}});
    setupField();
}

void GroupFieldEditorViewController::setupField() {
    const double width = view()->frame().size.width;
    // initialText is asked for once, here, so whatever a subclass reads in it must be set before
    // the view loads.
    aliasTextField_ = QVUtils::insertTextField(CGRectMake(0, kFieldTop, width, kFieldHeight), initialText(), "", view());
    aliasTextField_->setBorderStyle(UITextBorderStyle::None);
    aliasTextField_->setBackgroundColor(UIColor::whiteColor());
    aliasTextField_->setTextColor(UIColor::darkGrayColor());
    aliasTextField_->setFont(UIFont::systemFontOfSize(15));
    aliasTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    aliasTextField_->setReturnKeyType(UIReturnKeyType::Done);
    aliasTextField_->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, kFieldEditorFieldMargin, kFieldHeight)));
    aliasTextField_->setAccessibilityLabel(NSLocalizedString(titleKey()));
    aliasTextField_->setDelegate(this);
    aliasTextField_->addTarget(
        this, [this](UIControl*) { QVUtils::limitTextFieldRemoveSpaces(kMaxLength, aliasTextField_.get()); },
        UIControlEventEditingChanged);
    aliasTextField_->becomeFirstResponder();
}

// The length is an upper estimate, as the replaced range is ignored: with 18 units in the field,
// pasting 3 over a selection of 5 counts as 21 and is refused. An emoji outside the basic plane
// counts as 2 units.
bool GroupFieldEditorViewController::acceptsChange(const std::string& current, const std::string& replacement) {
    return replacement.find('\n') != std::string::npos ||
           UTF16::length(QVUtils::trimmed(current + replacement)) <= kMaxLength;
}

bool GroupFieldEditorViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange /*range*/, const std::string& string) {
    return textField != aliasTextField_.get() || acceptsChange(textField->text(), string);
}

bool GroupFieldEditorViewController::textFieldShouldReturn(UITextField* textField) {
    // The keyboard is dismissed before saving, since saveAction may go on to leave the screen.
    textField->resignFirstResponder();
    saveAction();
    return true;
}

// Usable only after viewDidLoad, which creates the field.
std::string GroupFieldEditorViewController::trimmedText() const { return QVUtils::trimmed(aliasTextField_->text()); }

}  // namespace quelto
