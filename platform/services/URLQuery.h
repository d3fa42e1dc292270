#pragma once
// The query part of a URL, and form bodies, built from key-value pairs. Every key and value
// is percent-encoded, so outside text can never add a pair or end the query.
//
//     "/friend/?" + URLQuery{{"status", status}, {"page_size", 100000}}.text()

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quelto {

class URLQuery {
public:
    using Value = std::variant<std::string_view, std::int64_t>;

    URLQuery() = default;
    URLQuery(std::initializer_list<std::pair<std::string_view, Value>> items);
    // The pairs of a parameters object, keys in order; nested objects become "key[sub]" and
    // lists "key[]"; true and false are written 1 and 0.
    static URLQuery fromParameters(const nlohmann::json& parameters);

    URLQuery& add(std::string_view key, Value value);

    bool empty() const { return text_.empty(); }
    // "key=value&key=value", without a leading "?".
    const std::string& text() const { return text_; }

    // Keeps letters, digits and "-._~"; every other byte becomes %XX.
    static std::string percentEncode(std::string_view text);

private:
    void addParameter(const std::string& key, const nlohmann::json& value);

    std::string text_;
};

}  // namespace quelto
