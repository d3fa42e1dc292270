#pragma once
// JSON text in and out, by one rule for the whole app (answers, stored rows, preferences,
// settings, the string table):
// - Reading refuses text whose arrays and objects nest deeper than kMaxJsonDepth, before any of
//   it is built, so no later copy, dump or model read recurses without bound.
// - Writing replaces every byte sequence that is not UTF-8 with U+FFFD, so it never throws.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelto {

// Far above any real answer or stored value.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The value of `text`, or a discarded value when it is not JSON or nests too deep.
nlohmann::json parseJsonText(std::string_view text);

// The first element of the JSON array `text` when it is a string, else none. The stored rows'
// shape, one string in an array as jsonText writes it, is read without building the array.
std::optional<std::string> firstStringOfArray(std::string_view text);

// The members of the JSON object `text` whose values are strings, in the text's order (a key
// written twice may come twice: the later counts); members of other values are left out. None when `text` is no
// object. An object of plain strings only, as the string table is, is read without building it.
std::optional<std::vector<std::pair<std::string, std::string>>> stringMembersOfObject(std::string_view text);

// The text of `value`; `indent` as nlohmann's dump (-1 for one line).
std::string jsonText(const nlohmann::json& value, int indent = -1);

}  // namespace quelto
