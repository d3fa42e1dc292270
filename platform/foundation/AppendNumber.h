#pragma once
// Writes a whole number's decimal digits onto the end of a text: rows build their times and
// keys in place, with no printf and no strings in between.

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>

namespace quelto {

// The most characters appendNumber writes: any 64-bit number with its sign.
inline constexpr std::size_t kLongestNumber = 20;

template <std::integral Number>
void appendNumber(std::string& text, Number number) {
    std::array<char, kLongestNumber> digits{};
    text.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr);
}

}  // namespace quelto
