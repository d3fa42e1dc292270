/*
 * Builds the query by appending to one string. The list constructor and fromParameters both end in
 * add, the one place that writes separators and encodes keys. Nested JSON is taken apart
 * recursively until plain values remain.
 */
#include "services/URLQuery.h"

#include <nlohmann/json.hpp>

#include "foundation/JsonText.h"

namespace quelto {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string scalarText(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "1" : "0";
    }
    if (value.is_null()) {
        return "";
    }
    // Numbers get here; addParameter has already taken objects and arrays apart.
    return jsonText(value);
}

}  // namespace

URLQuery::URLQuery(std::initializer_list<std::pair<std::string_view, Value>> items) {
    for (const auto& [key, value] : items) {
        add(key, value);
    }
}

URLQuery URLQuery::fromParameters(const nlohmann::json& parameters) {
    URLQuery query;
    // Parameters that are not an object give an empty query.
    if (parameters.is_object()) {
        for (const auto& [key, value] : parameters.items()) {
            query.addParameter(key, value);
        }
    }
    return query;
}

URLQuery& URLQuery::add(std::string_view key, Value value) {
    if (!text_.empty()) {
        text_ += '&';
    }
    text_ += percentEncode(key);
    text_ += '=';
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // Digits and a minus sign are unreserved, so a number needs no encoding.
        text_ += std::to_string(*number);
    } else {
        text_ += percentEncode(std::get<std::string_view>(value));
    }
    return *this;
}

// {"a":{"b":[1,2]}} adds the key "a[b][]" twice, with 1 and 2, its brackets written as %5B and
// %5D. An empty object or array adds no pair, while null adds "key=".
void URLQuery::addParameter(const std::string& key, const nlohmann::json& value) {
    if (value.is_object()) {
        for (const auto& [subKey, subValue] : value.items()) {
            addParameter(key + "[" + subKey + "]", subValue);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            addParameter(key + "[]", element);
        }
    } else {
        add(key, scalarText(value));
    }
}

std::string URLQuery::percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so the shift gives 0 to 15; a negative char would index outside kHex. A space,
        // 0x20, becomes "%20".
        const auto byte = static_cast<unsigned char>(ch);
        if (isUnreserved(byte)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace quelto
