#pragma once
// A multi-line text view. Text set in code changes it directly; the keyboard's edits ask the
// delegate first, then tell it of the change and post the did-change broadcast.

#include <optional>
#include <string>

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

    const std::string& text() const { return editing_.text(); }
    void setText(std::string text) { editing_.setText(std::move(text)); }
    // Shown while the text is empty.
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }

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

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

private:
    bool edit(NSRange range, const std::string& text, bool marks);
    void didChange();

    TextEditing editing_;
    std::string placeholder_;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UITextViewDelegate* delegate_ = nullptr;
    bool editable_ = true;
};

}  // namespace quelto
