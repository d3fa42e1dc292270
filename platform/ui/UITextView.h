#pragma once
// A multi-line text view. Text set in code changes it directly; the keyboard's edits ask the
// delegate first, then tell it of the change and post the did-change broadcast. Its text is
// laid out by the text model inside the container inset and the line fragment padding, the
// same way for drawing and for sizeThatFits (a growing input bar sizes itself by it).

#include <optional>
#include <string>
#include <vector>

#include "ui/NSAttributedString.h"
#include "ui/NSStringDrawing.h"
#include "ui/TextAppearance.h"
#include "ui/TextAttributes.h"
#include "ui/TextEditing.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIScrollView.h"
#include "ui/UITextInputTraits.h"

namespace quelto {

class UITextViewDelegate;

class UITextView : public UIScrollView, public TextAppearance {
public:
    explicit UITextView(CGRect frame = CGRectZero) : UIScrollView(frame), TextAppearance(12) {}

    static constexpr double kLineFragmentPadding = 5;

    const std::string& text() const { return editing_.text(); }
    // Setting the text drops the styled text; setting styled text sets the text to its string.
    void setText(std::string text);
    const std::optional<NSAttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<NSAttributedString> text);
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(UIEdgeInsets inset) { textContainerInset_ = inset; }

    // The lines of the text, or of `shown` when given, in a view `width` wide.
    std::vector<TextLine> linesWithinWidth(double width, const std::string* shown = nullptr) const;
    // The text's size within `size.width`, insets included; the height grows with the lines.
    CGSize sizeThatFits(CGSize size) const override;
    // The height `lines` take, insets included; an empty text is one line high, as the caret is.
    double heightOfLines(const std::vector<TextLine>& lines) const;
    // Shown while the text is empty.
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }

    UITextViewDelegate* textViewDelegate() const { return delegate_; }
    // The delegate hears the text view's and the scroll view's calls.
    void setDelegate(UITextViewDelegate* delegate);

    const std::optional<NSRange>& markedTextRange() const { return editing_.markedTextRange(); }
    std::string markedText() const { return editing_.markedText(); }

    // The keyboard's edits. Each returns false when the delegate refused it.
    bool insertText(const std::string& text);
    bool setMarkedText(const std::string& text);
    bool unmarkText();
    bool deleteBackward();
    bool replaceCharactersInRange(NSRange range, const std::string& text);
    // The edit menu's paste: the pasteboard's text typed over the selection.
    bool paste();

    // The selection; an empty one is the caret. Typing replaces it.
    NSRange selectedRange() const { return editing_.selectedRange(); }
    void setSelectedRange(NSRange range) { editing_.setSelectedRange(range); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

private:
    bool edit(NSRange range, const std::string& text, bool marks);
    void didChange();

    TextEditing editing_;
    std::optional<NSAttributedString> attributedText_;
    UIEdgeInsets textContainerInset_ = UIEdgeInsetsMake(8, 0, 8, 0);
    std::string placeholder_;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    UITextViewDelegate* delegate_ = nullptr;
    bool editable_ = true;
};

}  // namespace quelto
