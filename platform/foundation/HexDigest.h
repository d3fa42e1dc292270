#pragma once
// SHA-256 digests as lower-case hexadecimal text (64 characters): a short name of fixed length
// for a key of any length (a cache file, a long id).

#include <string>
#include <string_view>

namespace quelto {

// Any thread.
std::string sha256Hex(std::string_view bytes);

}  // namespace quelto
