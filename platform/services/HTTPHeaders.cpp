/*
 * Keeps header fields in one flat list that is searched from the front, so their order and repeats
 * survive. Replacing, reading and testing a field share one case-blind comparison, while adding
 * appends without looking.
 */
#include "services/HTTPHeaders.h"

#include <algorithm>
#include <cctype>

namespace quelto {

HTTPHeaders::HTTPHeaders(std::initializer_list<Field> fields) {
    // Going through set means that a name repeated in the list, in whatever case, keeps its first
    // place and takes its last value.
    for (const Field& field : fields) {
        set(field.first, field.second);
    }
}

void HTTPHeaders::set(std::string_view name, std::string value) {
    auto found = std::find_if(fields_.begin(), fields_.end(),
                              [&](const Field& field) { return sameName(field.first, name); });
    // Only the first match changes; later fields of the same name, left by add, stay.
    if (found != fields_.end()) {
        found->second = std::move(value);
    } else {
        fields_.emplace_back(std::string(name), std::move(value));
    }
}

void HTTPHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

std::string HTTPHeaders::value(std::string_view name) const {
    auto found = std::find_if(fields_.begin(), fields_.end(),
                              [&](const Field& field) { return sameName(field.first, name); });
    return found != fields_.end() ? found->second : std::string();
}

bool HTTPHeaders::contains(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const Field& field) { return sameName(field.first, name); });
}

bool HTTPHeaders::sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for most negative values, so a plain char becomes unsigned first.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace quelto
