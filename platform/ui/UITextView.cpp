#include "ui/UITextView.h"

#include "services/ApplicationNotifications.h"
#include "ui/UIKeyboard.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

void UITextView::setDelegate(UITextViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

bool UITextView::insertText(const std::string& text) { return edit(editing_.insertionRange(), text, false); }

bool UITextView::setMarkedText(const std::string& text) { return edit(editing_.insertionRange(), text, true); }

bool UITextView::unmarkText() {
    if (!editing_.markedTextRange()) {
        return false;
    }
    editing_.unmarkText();
    didChange();
    return true;
}

bool UITextView::deleteBackward() {
    const NSRange range = editing_.deletionRange();
    return range.length > 0 && edit(range, "", false);
}

bool UITextView::replaceCharactersInRange(NSRange range, const std::string& text) { return edit(range, text, false); }

bool UITextView::edit(NSRange range, const std::string& text, bool marks) {
    if (delegate_ && !delegate_->textViewShouldChangeTextInRangeReplacementText(this, range, text)) {
        return false;
    }
    editing_.apply(range, text, marks);
    didChange();
    return true;
}

void UITextView::didChange() {
    if (delegate_) {
        delegate_->textViewDidChange(this);
    }
    TextEditing::post(UITextViewTextDidChangeNotification, *this);
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    // Focus taken from another text input keeps the keyboard up.
    const UIKeyboard::FocusChange focusChange;
    if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textViewShouldBeginEditing(this)) ||
        !UIScrollView::becomeFirstResponder()) {
        return false;
    }
    if (delegate_) {
        delegate_->textViewDidBeginEditing(this);
    }
    TextEditing::post(UITextViewTextDidBeginEditingNotification, *this);
    UIKeyboard::current().raiseFor(*this);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (delegate_ && !delegate_->textViewShouldEndEditing(this)) {
        return false;
    }
    UIScrollView::resignFirstResponder();
    editing_.unmarkText();
    if (delegate_) {
        delegate_->textViewDidEndEditing(this);
    }
    TextEditing::post(UITextViewTextDidEndEditingNotification, *this);
    UIKeyboard::current().lower();
    return true;
}

}  // namespace quelto
