/*
 * Edits a text view's text and measures it for layout. Keyboard edits pass through edit, which
 * asks the delegate, and then didChange, which reports the result. The plain text in editing_ is
 * always present, while attributedText_ is an optional styled form that the setters and didChange
 * keep from going stale. Measuring prefers the styled form, breaks it into lines and adds the
 * container insets to their height.
 */
#include "ui/UITextView.h"

#include "services/ApplicationNotifications.h"
#include "ui/UIKeyboard.h"
#include "ui/UIPasteboard.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

void UITextView::setDelegate(UITextViewDelegate* delegate) {
    // Both assignments are needed: the text calls here go through delegate_, while the scroll view
    // keeps its own pointer.
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

void UITextView::setText(std::string text) {
    editing_.setText(std::move(text));
    // Without this, linesWithinWidth would go on laying out the old styled text.
    attributedText_.reset();
}

void UITextView::setAttributedText(std::optional<NSAttributedString> text) {
    // The string is read before the styled text is moved away. Passing no value empties the plain
    // text too.
    editing_.setText(text ? text->string() : std::string());
    attributedText_ = std::move(text);
}

std::vector<TextLine> UITextView::linesWithinWidth(double width, const std::string* shown) const {
    // A width of 200 leaves 190 for the text after the padding on both sides. The floor of 1 keeps
    // the width positive in views of 10 points or less.
    const CGSize size = CGSizeMake(std::max(1.0, width - 2 * kLineFragmentPadding), CGFLOAT_MAX);
    // `shown` wins over the styled text and is laid out plain, in the view's font.
    if (attributedText_ && !shown) {
        return NSStringDrawing::lines(*attributedText_, font(), size, {});
    }
    return NSStringDrawing::lines(shown ? *shown : text(), font(), size, {});
}

CGSize UITextView::sizeThatFits(CGSize size) const {
    // The width comes back as given, even when the lines are shorter.
    return CGSizeMake(size.width, heightOfLines(linesWithinWidth(size.width)));
}

double UITextView::heightOfLines(const std::vector<TextLine>& lines) const {
    const double text = lines.empty() ? font().lineHeight() : NSStringDrawing::sizeOfLines(lines, CGFLOAT_MAX).height;
    return text + textContainerInset_.top + textContainerInset_.bottom;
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
    // An empty range returns false without asking the delegate.
    return range.length > 0 && edit(range, "", false);
}

bool UITextView::replaceCharactersInRange(NSRange range, const std::string& text) { return edit(range, text, false); }

bool UITextView::paste() {
    const std::optional<std::string> text = UIPasteboard::generalPasteboard().string();
    return text && !text->empty() && insertText(*text);
}

bool UITextView::edit(NSRange range, const std::string& text, bool marks) {
    // A refusal comes before anything changes, so the styled text survives it.
    if (delegate_ && !delegate_->textViewShouldChangeTextInRangeReplacementText(this, range, text)) {
        return false;
    }
    editing_.apply(range, text, marks);
    didChange();
    return true;
}

void UITextView::didChange() {
    // The keyboard's edits leave plain text.
    attributedText_.reset();
    // The styled text is already gone here, so a delegate that measures the view gets the new
    // plain text. It hears of the change before the broadcast's observers.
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
    // A view that is not editable stops here before its delegate is asked, and a failure at any
    // step reports nothing.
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
    // Ending the composition first means the delegate and the broadcast's observers find no marked
    // text. It does not go through didChange, so styled text is kept.
    editing_.unmarkText();
    if (delegate_) {
        delegate_->textViewDidEndEditing(this);
    }
    TextEditing::post(UITextViewTextDidEndEditingNotification, *this);
    UIKeyboard::current().lower();
    return true;
}

}  // namespace quelto
