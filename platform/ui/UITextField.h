#pragma once
// A one-line text field. Text set in code changes it directly; the keyboard's edits
// (insertText, setMarkedText, deleteBackward, paste) ask the delegate first, then send the
// editing-changed actions and the did-change broadcast, as typing does on the platform.
//
// As on the platform, a masked field that regains the keyboard replaces its whole text with
// the next typed text.

#include <memory>
#include <optional>
#include <string>

#include "ui/TextAppearance.h"
#include "ui/TextAttributes.h"
#include "ui/TextEditing.h"
#include "ui/UIColor.h"
#include "ui/UIControl.h"
#include "ui/UIFont.h"
#include "ui/UITextInputTraits.h"

namespace quelto {

class UITextFieldDelegate;

enum class UITextBorderStyle { None, Line, Bezel, RoundedRect };
enum class UITextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class UITextField : public UIControl, public TextAppearance {
public:
    explicit UITextField(CGRect frame = CGRectZero) : UIControl(frame), TextAppearance(17) {}

    const std::string& text() const { return editing_.text(); }
    void setText(std::string text) { editing_.setText(std::move(text)); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }

    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style) { borderStyle_ = style; }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode) { clearButtonMode_ = mode; }
    bool isSecureTextEntry() const { return secureTextEntry_; }
    virtual void setSecureTextEntry(bool secure) { secureTextEntry_ = secure; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }

    UITextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(UITextFieldDelegate* delegate) { delegate_ = delegate; }

    // A view at the field's left edge, before the text (a search field's magnifier); the text
    // starts after it. The field owns it.
    UIView* leftView() const { return leftView_.get(); }
    void setLeftView(std::shared_ptr<UIView> view);
    // A view inside the field's right end (a chooser's arrow); the text ends where it starts.
    // The field owns it.
    UIView* rightView() const { return rightView_.get(); }
    void setRightView(std::shared_ptr<UIView> view);
    // A finger on the clear button (shown unless the mode is Never): asks the delegate, and
    // empties the field as an edit would when it agrees.
    bool tapClearButton();

    // The composition being typed through an input method, inside the text.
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
    // The return key: asks the delegate, then sends the did-end-on-exit actions.
    bool pressReturnKey();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return isFirstResponder(); }

private:
    bool edit(NSRange range, const std::string& text, bool marks);
    void replaceSideView(std::shared_ptr<UIView>& kept, std::shared_ptr<UIView> view);

    TextEditing editing_;
    std::string placeholder_;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::Never;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    UITextFieldDelegate* delegate_ = nullptr;
    std::shared_ptr<UIView> leftView_;
    std::shared_ptr<UIView> rightView_;
    bool secureTextEntry_ = false;
    bool adjustsFontSize_ = false;
    bool replacesOnNextEdit_ = false;
};

}  // namespace quelto
