#pragma once
// The character encoding of a web page's bytes, and its text as UTF-8. The encoding is found as
// browsers find it: a byte order mark, else the charset the answer declared (its Content-Type),
// else a <meta charset> or <meta http-equiv="Content-Type"> declaration within the page's first
// kMetaScanBytes, else UTF-8. Labels are read as browsers read them: GB2312 and GBK as GB18030
// (their superset), Big5 as Big5-HKSCS, Latin-1 and ASCII as windows-1252; a label no converter
// knows counts as none, and a <meta> can only name an encoding that keeps ASCII as it is (one
// naming UTF-16 means UTF-8). Bytes the encoding does not allow read as U+FFFD. Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class HTMLEncoding {
public:
    static constexpr std::size_t kMetaScanBytes = 1024;

    // The converter's name for the page's encoding ("UTF-8", "GB18030", "UTF-16LE", ...).
    static std::string encodingOf(std::string_view bytes, std::optional<std::string_view> declared);
    // At most the first `limit` bytes of the page, without its byte order mark, as UTF-8; a
    // character that the limit cuts in two is left out.
    static std::string decode(std::string_view bytes, std::optional<std::string_view> declared,
                              std::size_t limit);
    // The encoding a label names, as the converter calls it; none when no converter knows it.
    static std::optional<std::string> encodingForLabel(std::string_view label);
};

}  // namespace quelto
