#pragma once
// The cipher of the enciphered preferences: AES-256-CBC with PKCS#7 padding over the UTF-8
// text, written as Base64 with "=" fill and no line breaks. Key and IV are bytes 0-31 and
// 32-47 of the SHA-384 digest of the pass phrase, so `openssl enc -aes-256-cbc -K <key>
// -iv <iv> -base64 -A` reads and writes the same values. An empty pass phrase gives a key
// anyone can derive, so a cipher made with one refuses every value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class PreferenceCipher {
public:
    explicit PreferenceCipher(std::string_view passPhrase);
    ~PreferenceCipher();
    PreferenceCipher(const PreferenceCipher&) = delete;
    PreferenceCipher& operator=(const PreferenceCipher&) = delete;

    std::optional<std::string> encrypt(std::string_view plainText) const;
    // None when the text is not Base64, does not decipher under this key, or is not UTF-8.
    std::optional<std::string> decrypt(std::string_view cipherText) const;

private:
    bool usable_ = false;
    std::array<std::uint8_t, 32> key_{};
    std::array<std::uint8_t, 16> iv_{};
};

}  // namespace quelto
