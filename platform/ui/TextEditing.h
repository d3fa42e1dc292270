#pragma once
// The editable text of a text field or text view: the text, the marked range of an
// input-method composition (the pinyin being typed, already part of the text), and the edits
// the keyboard makes. Ranges count UTF-16 units; an edit never splits a character.

#include <optional>
#include <string>

#include "foundation/NSRange.h"

namespace quelto {

class UIView;

class TextEditing {
public:
    const std::string& text() const { return text_; }
    // Text set in code: the composition ends.
    void setText(std::string text);

    const std::optional<NSRange>& markedTextRange() const { return marked_; }
    std::string markedText() const;

    // Where typing goes: over the composition, else at the end.
    NSRange insertionRange() const;
    // The character before the insertion point, for a backspace.
    NSRange deletionRange() const;

    // Replaces `range` with `replacement`; the replacement becomes the new composition when
    // `marks`, otherwise the composition ends.
    void apply(NSRange range, const std::string& replacement, bool marks);
    void unmarkText() { marked_.reset(); }

    // Posts a text broadcast with `sender` as sender and object.
    static void post(const char* name, UIView& sender);

private:
    std::string text_;
    std::optional<NSRange> marked_;
};

}  // namespace quelto
