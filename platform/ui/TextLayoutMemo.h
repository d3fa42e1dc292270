#pragma once
// Layouts of plain text kept for their next measurement: at most `capacity`, the least recently
// used dropped first. The key holds everything a layout depends on (the text, the font, the
// box and the layout options), so a changed input is simply another key. Texts longer than
// kLongestText are laid out every time, which bounds what a memo holds. Safe on any thread.
//
// NSStringDrawing keeps one for all plain text. An owner whose texts are measured again only
// after many others (a post in a long feed: its row height, then its cell) keeps its own as
// well, so the others cannot push its layouts out.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/NSStringDrawing.h"

namespace quelto {

class TextLayoutMemo {
public:
    static constexpr std::size_t kLongestText = 4096;
    // Shared with the memo, so a look-up copies nothing.
    using Lines = std::shared_ptr<const std::vector<TextLine>>;

    explicit TextLayoutMemo(std::size_t capacity);
    ~TextLayoutMemo();
    TextLayoutMemo(const TextLayoutMemo&) = delete;
    TextLayoutMemo& operator=(const TextLayoutMemo&) = delete;

    // The lines kept for these inputs, else `layOut()`, kept for the next time. Laid out
    // outside the lock: two threads asking for one new text may both lay it out.
    template <class LayOut>
    Lines lines(const std::string& text, const UIFont& font, CGSize size,
                const NSStringDrawing::Layout& layout, LayOut&& layOut) {
        const auto made = [&layOut] { return std::make_shared<const std::vector<TextLine>>(layOut()); };
        if (!keepable(text, size)) {
            return made();
        }
        if (Lines found = lookUp(text, font, size, layout)) {
            return found;
        }
        Lines fresh = made();
        keep(text, font, size, layout, fresh);
        return fresh;
    }
    std::size_t size() const;

    // The storage: a few layouts are looked through in place, many are found by hash.
    struct Layouts;

private:
    static bool keepable(const std::string& text, CGSize size);
    Lines lookUp(const std::string& text, const UIFont& font, CGSize size,
                 const NSStringDrawing::Layout& layout);
    void keep(const std::string& text, const UIFont& font, CGSize size,
              const NSStringDrawing::Layout& layout, const Lines& lines);

    std::unique_ptr<Layouts> layouts_;
};

}  // namespace quelto
