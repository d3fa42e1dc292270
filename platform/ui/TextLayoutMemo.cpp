#include "ui/TextLayoutMemo.h"

#include <cmath>
#include <iterator>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace quelto {

// A look-up neither copies the text nor allocates: entries are found by the hash of their
// inputs and compared with the inputs in place; only a layout made for the first time copies
// its text into the memo.
struct TextLayoutMemo::Layouts {
    struct Inputs {
        std::string_view text;
        const UIFont& font;
        CGSize size;
        const NSStringDrawing::Layout& layout;
    };

    struct Entry {
        std::size_t hash;
        std::string text;
        UIFont font;
        CGSize size;
        NSStringDrawing::Layout layout;
        Lines lines;

        bool holds(const Inputs& inputs) const {
            return text == inputs.text && font == inputs.font && size == inputs.size &&
                   layout == inputs.layout;
        }
    };

    using Entries = std::list<Entry>;  // most recently used first

    explicit Layouts(std::size_t most) : capacity(most > 0 ? most : 1) {}

    static std::size_t hashOf(const Inputs& inputs) {
        std::size_t hash = std::hash<std::string_view>()(inputs.text);
        const auto mix = [&hash](std::size_t part) {
            hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        };
        mix(std::hash<double>()(inputs.font.pointSize()));
        mix(inputs.font.isBold() ? 1 : 0);
        mix(std::hash<double>()(inputs.size.width));
        mix(std::hash<double>()(inputs.size.height));
        mix(inputs.layout.options);
        mix(static_cast<std::size_t>(inputs.layout.lineBreakMode));
        mix(static_cast<std::size_t>(inputs.layout.numberOfLines));
        return hash;
    }

    // Under the lock.
    Entries::iterator find(const Inputs& inputs, std::size_t hash) {
        const auto [first, last] = byHash.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (it->second->holds(inputs)) {
                return it->second;
            }
        }
        return entries.end();
    }

    Lines lookUp(const Inputs& inputs, std::size_t hash) {
        const std::lock_guard lock(mutex);
        const auto found = find(inputs, hash);
        if (found == entries.end()) {
            return nullptr;
        }
        entries.splice(entries.begin(), entries, found);
        return found->lines;
    }

    void keep(const Inputs& inputs, std::size_t hash, const Lines& lines) {
        const std::lock_guard lock(mutex);
        if (find(inputs, hash) != entries.end()) {
            return;
        }
        if (entries.size() >= capacity) {
            forget(std::prev(entries.end()));
        }
        entries.push_front(
            Entry{hash, std::string(inputs.text), inputs.font, inputs.size, inputs.layout, lines});
        byHash.emplace(hash, entries.begin());
    }

    void forget(Entries::iterator entry) {
        const auto [first, last] = byHash.equal_range(entry->hash);
        for (auto it = first; it != last; ++it) {
            if (it->second == entry) {
                byHash.erase(it);
                break;
            }
        }
        entries.erase(entry);
    }

    const std::size_t capacity;
    mutable std::mutex mutex;
    Entries entries;
    std::unordered_multimap<std::size_t, Entries::iterator> byHash;
};

TextLayoutMemo::TextLayoutMemo(std::size_t capacity)
    : layouts_(std::make_unique<Layouts>(capacity)) {}

TextLayoutMemo::~TextLayoutMemo() = default;

TextLayoutMemo::Lines TextLayoutMemo::lines(const std::string& text, const UIFont& font,
                                            CGSize size, const NSStringDrawing::Layout& layout,
                                            const std::function<std::vector<TextLine>()>& layOut) {
    const auto made = [&layOut] { return std::make_shared<const std::vector<TextLine>>(layOut()); };
    // A size that is not a number never equals itself, so it could never be found again.
    if (text.size() > kLongestText || std::isnan(size.width) || std::isnan(size.height)) {
        return made();
    }
    const Layouts::Inputs inputs{text, font, size, layout};
    const std::size_t hash = Layouts::hashOf(inputs);
    if (Lines found = layouts_->lookUp(inputs, hash)) {
        return found;
    }
    // Laid out outside the lock: two threads asking for one new text may both lay it out.
    Lines fresh = made();
    layouts_->keep(inputs, hash, fresh);
    return fresh;
}

std::size_t TextLayoutMemo::size() const {
    const std::lock_guard lock(layouts_->mutex);
    return layouts_->entries.size();
}

}  // namespace quelto
