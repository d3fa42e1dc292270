/*
 * Decodes hex escapes in one pass from left to right, copying whatever is not a complete escape.
 */
#include "foundation/HexEscapes.h"

namespace quelto {

namespace {

int hexEscapeDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string hexEscapesDecoded(std::string_view text, char mark) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == mark && i + 2 < text.size() ? hexEscapeDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? hexEscapeDigit(text[i + 2]) : -1;
        if (low >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits, so decoded bytes are not examined again: with '%' as mark,
            // "%2541" gives "%41", not "A".
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

}  // namespace quelto
