#pragma once
// Writes a whole number's decimal digits onto the end of a text: rows build their times and
// keys in place, with no printf and no strings in between.

#include <array>
#include <charconv>
#include <concepts>
#include <string>

namespace quelto {

template <std::integral Number>
void appendNumber(std::string& text, Number number) {
    // Room for any 64-bit number and its sign.
    std::array<char, 24> digits{};
    text.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr);
}

}  // namespace quelto
