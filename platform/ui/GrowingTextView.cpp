/*
 * Sizes an input to its text by measuring the text at the inner text view's width and keeping the
 * result between the starting height and the height of the allowed lines. Text set in code and
 * edits reported by the text view both arrive at textViewDidChange, which runs refreshHeight and
 * then tells the delegate. A new font or line limit goes to refreshHeight directly. Each new frame
 * passes through setFrame, which lays the inner text view out again.
 */
#include "ui/GrowingTextView.h"

#include <algorithm>
#include <vector>

namespace quelto {

GrowingTextView::GrowingTextView(CGRect frame)
    : UIView(frame), textView_(std::make_shared<UITextView>()), minHeight_(frame.size.height) {
    textView_->setDelegate(this);
    textView_->setBackgroundColor(UIColor::clearColor());
    addSubview(textView_);
    // While the base constructor runs, a virtual call cannot reach this class's setFrame, so the
    // first layout is done here.
    placeTextView();
}

void GrowingTextView::setText(std::string text) {
    textView_->setText(std::move(text));
    textViewDidChange(textView_.get());
}

void GrowingTextView::setFont(const UIFont& font) {
    textView_->setFont(font);
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
    // Zero or a negative number counts as one line.
    maxNumberOfLines_ = std::max(1, lines);
    refreshHeight();
}

void GrowingTextView::setContentInset(UIEdgeInsets inset) {
    contentInset_ = inset;
    placeTextView();
}

void GrowingTextView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    placeTextView();
}

void GrowingTextView::placeTextView() {
    const CGSize size = bounds().size;
    // Insets wider than the view give a size of zero, not a negative one: 10 and 10 in a width of
    // 15 give 0.
    textView_->setFrame(CGRectMake(contentInset_.left, contentInset_.top,
                                   std::max(0.0, size.width - contentInset_.left - contentInset_.right),
                                   std::max(0.0, size.height - contentInset_.top - contentInset_.bottom)));
}

// The text is passed in, so that maxHeight can measure a sample without touching the text on show.
// The width is the inner one, so placeTextView must have run before.
double GrowingTextView::heightOfText(const std::string& text) const {
    const double width = textView_->frame().size.width;
    return textView_->heightOfLines(textView_->linesWithinWidth(width, &text)) + contentInset_.top +
           contentInset_.bottom;
}

double GrowingTextView::maxHeight() const {
    // A sample with one bar a line is measured in place of a line height: a limit of 3 gives
    // "|\n|\n|".
    std::string lines = "|";
    for (int line = 1; line < maxNumberOfLines_; ++line) {
        lines += "\n|";
    }
    // Never below minHeight_, which std::clamp in refreshHeight needs of its upper bound.
    return std::max(minHeight_, heightOfText(lines));
}

void GrowingTextView::refreshHeight() {
    const double needed = heightOfText(textView_->text());
    const double height = std::clamp(needed, minHeight_, maxHeight());
    if (height != frame().size.height) {
        if (delegate_) {
            delegate_->growingTextViewWillChangeHeight(this, height);
        }
        CGRect resized = frame();
        resized.size.height = height;
        setFrame(resized);
    }
    // A text taller than the input scrolls inside it, its end in sight.
    const CGSize shown = textView_->frame().size;
    textView_->setContentSize(CGSizeMake(shown.width, std::max(shown.height, needed)));
    textView_->setContentOffset(CGPointMake(0, std::max(0.0, needed - shown.height)));
}

bool GrowingTextView::becomeFirstResponder() { return textView_->becomeFirstResponder(); }

bool GrowingTextView::resignFirstResponder() { return textView_->resignFirstResponder(); }

bool GrowingTextView::textViewShouldBeginEditing(UITextView*) {
    return !delegate_ || delegate_->growingTextViewShouldBeginEditing(this);
}

void GrowingTextView::textViewDidBeginEditing(UITextView*) {
    if (delegate_) {
        delegate_->growingTextViewDidBeginEditing(this);
    }
}

bool GrowingTextView::textViewShouldEndEditing(UITextView*) {
    return !delegate_ || delegate_->growingTextViewShouldEndEditing(this);
}

void GrowingTextView::textViewDidEndEditing(UITextView*) {
    if (delegate_) {
        delegate_->growingTextViewDidEndEditing(this);
    }
}

bool GrowingTextView::textViewShouldChangeTextInRangeReplacementText(UITextView*, NSRange range,
                                                                     const std::string& text) {
    return !delegate_ || delegate_->growingTextViewShouldChangeTextInRangeReplacementText(this, range, text);
}

void GrowingTextView::textViewDidChange(UITextView*) {
    // The height comes first, so the delegate finds the input already at its new size.
    refreshHeight();
    if (delegate_) {
        delegate_->growingTextViewDidChange(this);
    }
}

}  // namespace quelto
