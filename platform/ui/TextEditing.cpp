/*
 * Keeps the text, selection and composition in step through each edit, and sends text
 * notifications. A caller takes a range from insertionRange or deletionRange and hands it to
 * apply, which replaces it and moves the caret. The text is stored as UTF-8 while ranges count
 * UTF-16 units, so the text is converted before a range indexes it.
 */
#include "ui/TextEditing.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "ui/UIView.h"

namespace quelto {

namespace {

bool isTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Moves a UTF-16 index back off the second half of a surrogate pair.
std::size_t characterStart(const std::u16string& units, std::size_t index) {
    index = std::min(index, units.size());
    return index > 0 && index < units.size() && isTrailSurrogate(units[index]) ? index - 1 : index;
}

std::size_t characterEnd(const std::u16string& units, std::size_t index) {
    index = std::min(index, units.size());
    return index > 0 && index < units.size() && isTrailSurrogate(units[index]) ? index + 1 : index;
}

}  // namespace

void TextEditing::setText(std::string text) {
    text_ = std::move(text);
    marked_.reset();
    selected_ = NSMakeRange(UTF16::length(text_), 0);
}

void TextEditing::setSelectedRange(NSRange range) {
    const std::u16string units = UTF16::fromUTF8(text_);
    const std::size_t begin = characterStart(units, range.location);
    // Both parts are capped before they are added, so a huge length cannot overflow the sum;
    // characterEnd caps the result again. With "a", a two-unit emoji and "b", the range {2, 1}
    // starts on a trail unit and becomes {1, 2}.
    const std::size_t last = std::min(range.location, units.size()) + std::min(range.length, units.size());
    const std::size_t end = range.length == 0 ? begin : characterEnd(units, last);
    selected_ = NSMakeRange(begin, end - begin);
    marked_.reset();
}

std::string TextEditing::markedText() const { return marked_ ? UTF16::substring(text_, *marked_) : std::string(); }

NSRange TextEditing::insertionRange() const { return marked_ ? *marked_ : selected_; }

NSRange TextEditing::deletionRange() const {
    if (selected_.length > 0) {
        return selected_;
    }
    const std::u16string units = UTF16::fromUTF8(text_);
    const std::size_t caret = std::min(selected_.location, units.size());
    if (caret == 0) {
        return NSMakeRange(0, 0);
    }
    // With a two-unit character before a caret at 3, unit 2 is its trail, so the range is {1, 2}
    // and both halves go.
    const std::size_t begin = characterStart(units, caret - 1);
    return NSMakeRange(begin, caret - begin);
}

void TextEditing::apply(NSRange range, const std::string& replacement, bool marks) {
    // Measured against the old text, so this must come before text_ changes.
    const std::size_t start = std::min(range.location, UTF16::length(text_));
    text_ = UTF16::replace(text_, range, replacement);
    const std::size_t inserted = UTF16::length(replacement);
    if (marks && !replacement.empty()) {
        marked_ = NSMakeRange(start, inserted);
    } else {
        marked_.reset();
    }
    selected_ = NSMakeRange(start + inserted, 0);
}

void TextEditing::post(const char* name, UIView& sender) {
    const std::shared_ptr<UIView> held = sender.weak_from_this().lock();
    Notification notification{name, {}, &sender, {}};
    if (held) {
        notification.object = held;
    }
    NotificationCenter::defaultCenter().post(notification);
}

}  // namespace quelto
