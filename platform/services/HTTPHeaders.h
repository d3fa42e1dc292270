#pragma once
// The header fields of a request or an answer, in order. Names compare without regard to case.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelto {

class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaders() = default;
    HTTPHeaders(std::initializer_list<Field> fields);

    // Replaces a field of the same name, or adds one.
    void set(std::string_view name, std::string value);
    // Adds a field even when one of the name is there (answers may repeat a header).
    void add(std::string name, std::string value);
    // The first field's value, or the empty text.
    std::string value(std::string_view name) const;
    bool contains(std::string_view name) const;
    void clear() { fields_.clear(); }

    const std::vector<Field>& fields() const { return fields_; }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields_;
};

}  // namespace quelto
