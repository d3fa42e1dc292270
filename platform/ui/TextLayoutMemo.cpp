#include "ui/TextLayoutMemo.h"

#include <cmath>

#include "foundation/BoundedMemo.h"

namespace quelto {

struct TextLayoutMemo::Layouts {
    struct Key {
        std::string text;
        UIFont font;
        CGSize size;
        NSStringDrawing::Layout layout;

        friend bool operator==(const Key&, const Key&) = default;
    };

    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            std::size_t hash = std::hash<std::string>()(key.text);
            const auto mix = [&hash](std::size_t part) {
                hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
            };
            mix(std::hash<double>()(key.font.pointSize()));
            mix(key.font.isBold() ? 1 : 0);
            mix(std::hash<double>()(key.size.width));
            mix(std::hash<double>()(key.size.height));
            mix(key.layout.options);
            mix(static_cast<std::size_t>(key.layout.lineBreakMode));
            mix(static_cast<std::size_t>(key.layout.numberOfLines));
            return hash;
        }
    };

    explicit Layouts(std::size_t capacity) : memo(capacity) {}

    BoundedMemo<Key, Lines, KeyHash> memo;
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
    return layouts_->memo.get(Layouts::Key{text, font, size, layout}, made);
}

std::size_t TextLayoutMemo::size() const {
    return layouts_->memo.size();
}

}  // namespace quelto
