/*
 * Carries out a text field's editing and focus changes. Typing, composing, deleting and pasting
 * meet in edit, which asks the delegate, changes the text, then sends the actions and the
 * broadcast. Gaining or losing focus likewise asks the delegate before the responder changes, and
 * reports afterwards. The two halves share replacesOnNextEdit_, which gaining focus may set and
 * the next accepted edit uses up.
 */
#include "ui/UITextField.h"

#include "foundation/UTF16.h"
#include "services/ApplicationNotifications.h"
#include "ui/UIKeyboard.h"
#include "ui/UIPasteboard.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

bool UITextField::insertText(const std::string& text) { return edit(editing_.insertionRange(), text, false); }

bool UITextField::setMarkedText(const std::string& text) { return edit(editing_.insertionRange(), text, true); }

// The delegate is not asked here; false means that no composition was under way.
bool UITextField::unmarkText() {
    if (!editing_.markedTextRange()) {
        return false;
    }
    editing_.unmarkText();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    TextEditing::post(UITextFieldTextDidChangeNotification, *this);
    return true;
}

bool UITextField::deleteBackward() {
    const NSRange range = editing_.deletionRange();
    // With nothing to delete, the delegate is not asked and no change is reported.
    return range.length > 0 && edit(range, "", false);
}

bool UITextField::replaceCharactersInRange(NSRange range, const std::string& text) { return edit(range, text, false); }

bool UITextField::paste() {
    const std::optional<std::string> text = UIPasteboard::generalPasteboard().string();
    return text && !text->empty() && insertText(*text);
}

bool UITextField::edit(NSRange range, const std::string& text, bool marks) {
    // Widening the range before the delegate is asked lets it judge the real replacement. Typing
    // "x" over a masked "abcd" asks about location 0, length 4, and a backspace that has something
    // to delete empties the field.
    if (replacesOnNextEdit_) {
        range = NSMakeRange(0, UTF16::length(editing_.text()));
    }
    if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRangeReplacementString(this, range, text)) {
        return false;
    }
    // Cleared only once the delegate has agreed, so a refused edit leaves the whole-text
    // replacement pending.
    replacesOnNextEdit_ = false;
    editing_.apply(range, text, marks);
    sendActionsForControlEvents(UIControlEventEditingChanged);
    TextEditing::post(UITextFieldTextDidChangeNotification, *this);
    return true;
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) { replaceSideView(leftView_, std::move(view)); }

void UITextField::setRightView(std::shared_ptr<UIView> view) { replaceSideView(rightView_, std::move(view)); }

// `kept` refers to the field's own member, so the old view must leave the hierarchy before the
// assignment overwrites it. A null view just removes the old one.
void UITextField::replaceSideView(std::shared_ptr<UIView>& kept, std::shared_ptr<UIView> view) {
    if (kept) {
        kept->removeFromSuperview();
    }
    kept = std::move(view);
    if (kept) {
        addSubview(kept);
    }
}

bool UITextField::tapClearButton() {
    if (clearButtonMode_ == UITextFieldViewMode::Never || (delegate_ && !delegate_->textFieldShouldClear(this))) {
        return false;
    }
    editing_.setText("");
    sendActionsForControlEvents(UIControlEventEditingChanged);
    TextEditing::post(UITextFieldTextDidChangeNotification, *this);
    return true;
}

bool UITextField::pressReturnKey() {
    // A refusal sends no actions. Agreement does not end editing here either, as the focus is left
    // alone.
    if (delegate_ && !delegate_->textFieldShouldReturn(this)) {
        return false;
    }
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    return true;
}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    // Focus taken from another text input keeps the keyboard up.
    const UIKeyboard::FocusChange focusChange;
    // The order matters: a disabled field never asks its delegate, and the responder changes only
    // after the delegate agrees.
    if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textFieldShouldBeginEditing(this)) ||
        !UIControl::becomeFirstResponder()) {
        return false;
    }
    // An empty masked field has nothing to replace, so it edits normally.
    replacesOnNextEdit_ = secureTextEntry_ && !editing_.text().empty();
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (delegate_) {
        delegate_->textFieldDidBeginEditing(this);
    }
    TextEditing::post(UITextFieldTextDidBeginEditingNotification, *this);
    UIKeyboard::current().raiseFor(*this);
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (delegate_ && !delegate_->textFieldShouldEndEditing(this)) {
        return false;
    }
    UIControl::resignFirstResponder();
    // The composition and any pending replacement end before the actions and the delegate run, so
    // these find the editing state settled.
    editing_.unmarkText();
    replacesOnNextEdit_ = false;
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (delegate_) {
        delegate_->textFieldDidEndEditing(this);
    }
    TextEditing::post(UITextFieldTextDidEndEditingNotification, *this);
    UIKeyboard::current().lower();
    return true;
}

}  // namespace quelto
