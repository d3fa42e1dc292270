#include "ui/TextLayoutMemo.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "foundation/CompactMutex.h"

namespace quelto {

namespace {

struct Inputs {
    std::string_view text;
    const UIFont& font;
    CGSize size;
    const NSStringDrawing::Layout& layout;
};

struct Entry {
    std::string text;
    UIFont font;
    CGSize size;
    NSStringDrawing::Layout layout;
    TextLayoutMemo::Lines lines;

    Entry(const Inputs& inputs, TextLayoutMemo::Lines laidOut)
        : text(inputs.text),
          font(inputs.font),
          size(inputs.size),
          layout(inputs.layout),
          lines(std::move(laidOut)) {}

    // The cheap comparisons first: most entries differ in length already.
    bool holds(const Inputs& inputs) const {
        return text.size() == inputs.text.size() && size == inputs.size &&
               font == inputs.font && layout == inputs.layout && text == inputs.text;
    }
};

}  // namespace

// A look-up neither copies the text nor allocates: entries are compared with the inputs in
// place; only a layout made for the first time copies its text into the memo. Entries are kept
// most recently used first.
struct TextLayoutMemo::Layouts {
    explicit Layouts(std::size_t most) : capacity(most) {}
    virtual ~Layouts() = default;

    Lines lookUp(const Inputs& inputs) {
        const std::lock_guard lock(mutex);
        return findAndRaise(inputs);
    }

    void keep(const Inputs& inputs, const Lines& lines) {
        const std::lock_guard lock(mutex);
        if (!findAndRaise(inputs)) {
            add(Entry(inputs, lines));
        }
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex);
        return count();
    }

    const std::size_t capacity;

private:
    // Under the lock. The lines of the entry for `inputs`, made the most recently used; none
    // when there is no such entry.
    virtual Lines findAndRaise(const Inputs& inputs) = 0;
    // Under the lock, for inputs not kept yet: the least recently used entry goes when full.
    virtual void add(Entry entry) = 0;
    virtual std::size_t count() const = 0;

    mutable CompactMutex mutex;
};

namespace {

// An owner's few layouts (a post's texts), looked through in place: cheaper than any index
// for so few, and one block of memory to touch.
class FewLayouts final : public TextLayoutMemo::Layouts {
public:
    using Layouts::Layouts;

private:
    TextLayoutMemo::Lines findAndRaise(const Inputs& inputs) override {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& entry) { return entry.holds(inputs); });
        if (found == entries_.end()) {
            return nullptr;
        }
        std::rotate(entries_.begin(), found, std::next(found));
        return entries_.front().lines;
    }

    void add(Entry entry) override {
        if (entries_.size() >= capacity) {
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), std::move(entry));
    }

    std::size_t count() const override { return entries_.size(); }

    std::vector<Entry> entries_;
};

// Many layouts (all plain text of the app), found by the hash of their inputs.
class HashedLayouts final : public TextLayoutMemo::Layouts {
public:
    using Layouts::Layouts;

private:
    struct Hashed {
        std::size_t hash;
        Entry entry;
    };
    using Entries = std::list<Hashed>;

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

    Entries::iterator find(const Inputs& inputs, std::size_t hash) {
        const auto [first, last] = byHash_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (it->second->entry.holds(inputs)) {
                return it->second;
            }
        }
        return entries_.end();
    }

    TextLayoutMemo::Lines findAndRaise(const Inputs& inputs) override {
        const auto found = find(inputs, hashOf(inputs));
        if (found == entries_.end()) {
            return nullptr;
        }
        entries_.splice(entries_.begin(), entries_, found);
        return found->entry.lines;
    }

    void add(Entry entry) override {
        if (entries_.size() >= capacity) {
            forget(std::prev(entries_.end()));
        }
        const std::size_t hash = hashOf(Inputs{entry.text, entry.font, entry.size, entry.layout});
        entries_.push_front(Hashed{hash, std::move(entry)});
        byHash_.emplace(hash, entries_.begin());
    }

    void forget(Entries::iterator entry) {
        const auto [first, last] = byHash_.equal_range(entry->hash);
        for (auto it = first; it != last; ++it) {
            if (it->second == entry) {
                byHash_.erase(it);
                break;
            }
        }
        entries_.erase(entry);
    }

    std::size_t count() const override { return entries_.size(); }

    Entries entries_;
    std::unordered_multimap<std::size_t, Entries::iterator> byHash_;
};

// Up to this many layouts are looked through rather than indexed.
constexpr std::size_t kMostScanned = 16;

}  // namespace

TextLayoutMemo::TextLayoutMemo(std::size_t capacity) {
    const std::size_t most = std::max<std::size_t>(capacity, 1);
    if (most <= kMostScanned) {
        layouts_ = std::make_unique<FewLayouts>(most);
    } else {
        layouts_ = std::make_unique<HashedLayouts>(most);
    }
}

TextLayoutMemo::~TextLayoutMemo() = default;

bool TextLayoutMemo::keepable(const std::string& text, CGSize size) {
    // A size that is not a number never equals itself, so it could never be found again.
    return text.size() <= kLongestText && !std::isnan(size.width) && !std::isnan(size.height);
}

TextLayoutMemo::Lines TextLayoutMemo::lookUp(const std::string& text, const UIFont& font,
                                             CGSize size, const NSStringDrawing::Layout& layout) {
    return layouts_->lookUp(Inputs{text, font, size, layout});
}

void TextLayoutMemo::keep(const std::string& text, const UIFont& font, CGSize size,
                          const NSStringDrawing::Layout& layout, const Lines& lines) {
    layouts_->keep(Inputs{text, font, size, layout}, lines);
}

std::size_t TextLayoutMemo::size() const { return layouts_->size(); }

}  // namespace quelto
