#pragma once
// Styled text: a UTF-8 text with attributes over ranges of its UTF-16 units. Later runs win
// where they set a field.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NSRange.h"
#include "ui/TextAttributes.h"

namespace quelto {

class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string string, const TextAttributes& attributes = {});
    // One attachment character carrying the picture.
    static NSAttributedString attributedStringWithAttachment(std::shared_ptr<NSTextAttachment> attachment);

    const std::string& string() const { return string_; }
    std::size_t length() const { return length_; }

    // The attributes in force at one UTF-16 unit.
    TextAttributes attributesAtIndex(std::size_t index) const;
    void addAttributes(const TextAttributes& attributes, NSRange range);
    // A copy with room for `more` runs, for a caller about to add several: one allocation where
    // a copy and then more room would take two.
    NSAttributedString copyWithRoomForRuns(std::size_t more) const;
    void appendAttributedString(const NSAttributedString& other);

    const std::vector<std::pair<NSRange, TextAttributes>>& runs() const { return runs_; }

    friend bool operator==(const NSAttributedString&, const NSAttributedString&) = default;

private:
    std::string string_;
    std::size_t length_ = 0;
    std::vector<std::pair<NSRange, TextAttributes>> runs_;
};

// Mutable and immutable styled text are one type here.
using NSMutableAttributedString = NSAttributedString;

}  // namespace quelto
