#pragma once
// What a text view asks and tells its delegate. Every answer has the platform's default.

#include <string>

#include "foundation/NSRange.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class UITextView;

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView* /*textView*/) { return true; }
    virtual void textViewDidBeginEditing(UITextView* /*textView*/) {}
    virtual bool textViewShouldEndEditing(UITextView* /*textView*/) { return true; }
    virtual void textViewDidEndEditing(UITextView* /*textView*/) {}
    // Asked before every edit the keyboard makes; false refuses it.
    virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView* /*textView*/, NSRange /*range*/,
                                                                const std::string& /*text*/) {
        return true;
    }
    virtual void textViewDidChange(UITextView* /*textView*/) {}
};

}  // namespace quelto
