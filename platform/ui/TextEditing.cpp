#include "ui/TextEditing.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "ui/UIView.h"

namespace quelto {

void TextEditing::setText(std::string text) {
    text_ = std::move(text);
    marked_.reset();
}

std::string TextEditing::markedText() const { return marked_ ? UTF16::substring(text_, *marked_) : std::string(); }

NSRange TextEditing::insertionRange() const { return marked_ ? *marked_ : NSMakeRange(UTF16::length(text_), 0); }

NSRange TextEditing::deletionRange() const {
    const std::u16string units = UTF16::fromUTF8(text_);
    if (units.empty()) {
        return NSMakeRange(0, 0);
    }
    const bool pair = units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF;
    const std::size_t length = pair ? 2 : 1;
    return NSMakeRange(units.size() - length, length);
}

void TextEditing::apply(NSRange range, const std::string& replacement, bool marks) {
    const std::size_t start = std::min(range.location, UTF16::length(text_));
    text_ = UTF16::replace(text_, range, replacement);
    if (marks && !replacement.empty()) {
        marked_ = NSMakeRange(start, UTF16::length(replacement));
    } else {
        marked_.reset();
    }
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
