/*
 * Holds a text together with attribute runs, each a range and the attributes set on it. Ranges and
 * lengths count UTF-16 units although the text is stored as UTF-8, so they can't be used as byte
 * offsets. Runs may overlap and stay in the order added; a lookup merges those covering an index,
 * and the later one wins.
 */
#include "ui/NSAttributedString.h"

#include "foundation/UTF16.h"
#include "ui/NSTextAttachment.h"

namespace quelto {

// Copies only the fields set in `other`, so merging can replace an attribute but not clear it.
void TextAttributes::merge(const TextAttributes& other) {
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs) {
            mine = theirs;
        }
    };
    take(font, other.font);
    take(foregroundColor, other.foregroundColor);
    take(backgroundColor, other.backgroundColor);
    take(underlineStyle, other.underlineStyle);
    take(shadow, other.shadow);
    take(paragraphStyle, other.paragraphStyle);
    take(link, other.link);
    take(attachment, other.attachment);
}

// The length is taken from string_, as the parameter has been moved from; string_ therefore has to
// be initialised first.
NSAttributedString::NSAttributedString(std::string string, const TextAttributes& attributes)
    : string_(std::move(string)), length_(UTF16::length(string_)) {
    if (length_ > 0 && attributes != TextAttributes{}) {
        runs_.emplace_back(NSMakeRange(0, length_), attributes);
    }
}

// An attachment needs a character to sit on, so the text is the single placeholder character.
NSAttributedString NSAttributedString::attributedStringWithAttachment(std::shared_ptr<NSTextAttachment> attachment) {
    TextAttributes attributes;
    attributes.attachment = std::move(attachment);
    return NSAttributedString(UTF16::toUTF8(std::u16string(1, NSAttachmentCharacter)), attributes);
}

// With a font on units 0 to 9 and a colour on 3 to 5, index 4 gets both and index 7 only the font.
// An index past the end gets empty attributes.
TextAttributes NSAttributedString::attributesAtIndex(std::size_t index) const {
    TextAttributes result;
    for (const auto& [range, attributes] : runs_) {
        if (index >= range.location && index < range.end()) {
            result.merge(attributes);
        }
    }
    return result;
}

NSAttributedString NSAttributedString::copyWithRoomForRuns(std::size_t more) const {
    NSAttributedString copy;
    copy.string_ = string_;
    copy.length_ = length_;
    // Reserving first lets the caller add `more` runs without another allocation.
    copy.runs_.reserve(runs_.size() + more);
    copy.runs_.insert(copy.runs_.end(), runs_.begin(), runs_.end());
    return copy;
}

void NSAttributedString::addAttributes(const TextAttributes& attributes, NSRange range) {
    if (range.location >= length_) {
        return;
    }
    // Cuts the range at the end of the text: in a length of 10, 5 units from 8 become 2.
    // Subtracting avoids the overflow that adding a huge length to the location could cause.
    range.length = std::min(range.length, length_ - range.location);
    runs_.emplace_back(range, attributes);
}

void NSAttributedString::appendAttributedString(const NSAttributedString& other) {
    for (auto [range, attributes] : other.runs_) {
        // Moves a copy of the range behind the present text, so length_ may grow only after the
        // loop. Appended to 3 units, a run at 0 starts at 3.
        range.location += length_;
        runs_.emplace_back(range, attributes);
    }
    string_ += other.string_;
    length_ += other.length_;
}

}  // namespace quelto
