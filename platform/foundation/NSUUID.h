#pragma once
// A random (version 4) UUID and its usual text form: upper-case hexadecimal with hyphens,
// 36 characters ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class NSUUID {
public:
    // A new UUID from the system's cryptographic random source.
    NSUUID();

    // The UUID a text names, in either case; none when the text is not a UUID's text form.
    static std::optional<NSUUID> fromString(std::string_view text);

    std::string UUIDString() const;

    friend bool operator==(const NSUUID&, const NSUUID&) = default;

private:
    explicit NSUUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace quelto
