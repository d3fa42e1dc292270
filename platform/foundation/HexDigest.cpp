/*
 * Turns bytes into lower-case hex, two digits each, for SHA-256 digests and for random identifiers
 * made with OpenSSL.
 */
#include "foundation/HexDigest.h"

#include <array>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace quelto {

namespace {

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first, so the byte 0xAF gives "af" and 0x05 keeps its leading zero.
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return hexOf(digest.data(), length);
}

std::optional<std::string> randomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    // RAND_bytes returns 1 only on success; a request for zero bytes skips it and gives an empty
    // string.
    if (bytes > 0 && RAND_bytes(random.data(), static_cast<int>(bytes)) != 1) {
        return std::nullopt;
    }
    return hexOf(random.data(), random.size());
}

}  // namespace quelto
