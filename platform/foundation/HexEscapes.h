#pragma once
// Hexadecimal escapes undone, as URLs ("%41") and quoted-printable text ("=41") write bytes.

#include <string>
#include <string_view>

namespace quelto {

// `text` with each `mark` followed by two hexadecimal digits (either case) turned into that
// byte; a mark without two digits after it stays as it is. Any thread.
std::string hexEscapesDecoded(std::string_view text, char mark);

}  // namespace quelto
