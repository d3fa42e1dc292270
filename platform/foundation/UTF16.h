#pragma once
// Text is UTF-8 everywhere; lengths, ranges and cuts that the platform gives in UTF-16 code
// units go through these helpers. A cut never splits a surrogate pair: when the cut would fall
// between the two halves of one character, it falls one unit earlier. prefixOfWholeGraphemes
// also keeps every grapheme cluster whole (an emoji sequence, a letter with its marks).

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/NSRange.h"

namespace quelto {

class UTF16 {
public:
    static std::u16string fromUTF8(std::string_view text);
    static std::string toUTF8(std::u16string_view units);

    // Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or bytes past U+10FFFF).
    static bool isWellFormedUTF8(std::string_view text);
    static std::size_t length(std::string_view text);
    // The first `units` code units of `text`, one fewer when the last would be half a pair.
    static std::string prefix(std::string_view text, std::size_t units);
    // The longest run of whole grapheme clusters (ICU character breaks) from the start of `text`
    // that fits in `units` code units.
    static std::string prefixOfWholeGraphemes(std::string_view text, std::size_t units);
    // The units of `range`, clamped to the text and widened to whole characters.
    static std::string substring(std::string_view text, NSRange range);
    // `text` with `range` (clamped) replaced by `replacement`.
    static std::string replace(std::string_view text, NSRange range, std::string_view replacement);
    // `text` without the white space and line breaks around it, as Unicode counts them (ICU's
    // White_Space: the ideographic and no-break spaces too).
    static std::string trimmedWhiteSpace(std::string_view text);
};

}  // namespace quelto
