#pragma once
// Lower-case hexadecimal text: SHA-256 digests (64 characters), a short name of fixed length for
// a key of any length (a cache file, a long id); and random identifiers from the system's
// cryptographic random source.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// Any thread.
std::string sha256Hex(std::string_view bytes);

// `bytes` random bytes as hex (twice as many characters); none when the source gives nothing.
// Any thread.
std::optional<std::string> randomHex(std::size_t bytes);

}  // namespace quelto
