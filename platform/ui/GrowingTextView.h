#pragma once
// A text input that grows with its text (a published component): a text view inside takes the
// keyboard's edits, and the input's height follows the text's lines, from the height it was
// made with up to `maxNumberOfLines` lines; a longer text scrolls inside, kept at its end.
// Every change of the text is told to the delegate, also one made in code, and a new height
// is told just before the input takes it. Main thread only.

#include <string>

#include "foundation/NSRange.h"
#include "ui/UIFont.h"
#include "ui/UITextInputTraits.h"
#include "ui/UITextView.h"
#include "ui/UITextViewDelegate.h"
#include "ui/UIView.h"

namespace quelto {

class GrowingTextView;

class GrowingTextViewDelegate {
public:
    virtual ~GrowingTextViewDelegate() = default;
    virtual bool growingTextViewShouldBeginEditing(GrowingTextView* /*view*/) { return true; }
    virtual void growingTextViewDidBeginEditing(GrowingTextView* /*view*/) {}
    virtual bool growingTextViewShouldEndEditing(GrowingTextView* /*view*/) { return true; }
    virtual void growingTextViewDidEndEditing(GrowingTextView* /*view*/) {}
    // Asked before every edit the keyboard makes; false refuses it.
    virtual bool growingTextViewShouldChangeTextInRangeReplacementText(GrowingTextView* /*view*/, NSRange /*range*/,
                                                                       const std::string& /*text*/) {
        return true;
    }
    virtual void growingTextViewDidChange(GrowingTextView* /*view*/) {}
    virtual void growingTextViewWillChangeHeight(GrowingTextView* /*view*/, double /*height*/) {}
};

class GrowingTextView : public UIView, private UITextViewDelegate {
public:
    explicit GrowingTextView(CGRect frame);

    const std::string& text() const { return textView_->text(); }
    // Text set in code: told to the delegate as a change; the height follows.
    void setText(std::string text);
    bool hasMarkedText() const { return textView_->markedTextRange().has_value(); }

    const UIFont& font() const { return textView_->font(); }
    void setFont(const UIFont& font);
    int maxNumberOfLines() const { return maxNumberOfLines_; }
    void setMaxNumberOfLines(int lines);
    // Around the text view inside.
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets inset);
    void setKeyboardType(UIKeyboardType type) { textView_->setKeyboardType(type); }

    double minHeight() const { return minHeight_; }
    // The height of `maxNumberOfLines` lines.
    double maxHeight() const;

    // The text view that holds the text and the focus.
    UITextView* internalTextView() const { return textView_.get(); }
    GrowingTextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(GrowingTextViewDelegate* delegate) { delegate_ = delegate; }

    // The focus goes to the text view inside.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return textView_->isFirstResponder(); }

    void setFrame(CGRect frame) override;

private:
    double heightOfText(const std::string& text) const;
    void placeTextView();
    void refreshHeight();

    bool textViewShouldBeginEditing(UITextView* textView) override;
    void textViewDidBeginEditing(UITextView* textView) override;
    bool textViewShouldEndEditing(UITextView* textView) override;
    void textViewDidEndEditing(UITextView* textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;

    std::shared_ptr<UITextView> textView_;
    GrowingTextViewDelegate* delegate_ = nullptr;
    int maxNumberOfLines_ = 3;
    double minHeight_;
    UIEdgeInsets contentInset_{};
};

}  // namespace quelto
