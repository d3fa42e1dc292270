#pragma once
// The editable text of a text field or text view: the text, the selection (a caret when
// empty), the marked range of an input-method composition (the pinyin being typed, already
// part of the text), and the edits the keyboard makes. Ranges count UTF-16 units; an edit or a
// selection never splits a character.

#include <optional>
#include <string>

#include "foundation/NSRange.h"

namespace quelto {

class UIView;

class TextEditing {
public:
    const std::string& text() const { return text_; }
    // Text set in code: the composition ends and the caret goes to the end.
    void setText(std::string text);

    // The selected text; its location is the caret when empty.
    NSRange selectedRange() const { return selected_; }
    // Clamped to the text and widened to whole characters; the composition ends.
    void setSelectedRange(NSRange range);

    const std::optional<NSRange>& markedTextRange() const { return marked_; }
    std::string markedText() const;

    // Where typing goes: over the composition, else over the selection.
    NSRange insertionRange() const;
    // The selection, or the character before the caret, for a backspace.
    NSRange deletionRange() const;

    // Replaces `range` with `replacement`; the replacement becomes the new composition when
    // `marks`, otherwise the composition ends. The caret follows the replacement.
    void apply(NSRange range, const std::string& replacement, bool marks);
    void unmarkText() { marked_.reset(); }

    // Posts a text broadcast with `sender` as sender and object.
    static void post(const char* name, UIView& sender);

private:
    std::string text_;
    std::optional<NSRange> marked_;
    NSRange selected_;
};

}  // namespace quelto
