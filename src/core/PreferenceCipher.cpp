/*
 * Enciphers short texts to Base64 and back, with the key and IV settled once in the constructor.
 * Encrypting runs the cipher and then encodes; decrypting decodes, runs the cipher the other way
 * and checks that the result is UTF-8. Both directions use the same key and IV, so a value can be
 * read by another object made from the same pass phrase. A step that fails gives an empty
 * optional, not an exception.
 */
#include "core/PreferenceCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

namespace quelto {

namespace {

using Bytes = std::vector<unsigned char>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string base64Encode(const Bytes& bytes) {
    // Four characters for each three bytes begun: 16 bytes give 4 * (18 / 3) = 24. EVP_EncodeBlock
    // also writes a closing NUL, which lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Standard Base64 only: whole groups of four, "=" fill at the end only.
std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t fill = 0;
    // At most two "=" count as fill. In "A===" the third stays in the checked part and is refused
    // there.
    while (fill < 2 && fill < text.size() && text[text.size() - 1 - fill] == '=') {
        ++fill;
    }
    // EVP_DecodeBlock skips white space around the text, which would upset the length worked out
    // below, so other characters are refused beforehand.
    for (std::size_t i = 0; i + fill < text.size(); ++i) {
        if (!isBase64Character(text[i])) {
            return std::nullopt;
        }
    }
    Bytes bytes(text.size() / 4 * 3);
    const int length =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts fill as zero bytes: "QQ==" decodes to 3 bytes, and taking off the
    // fill of 2 leaves 1.
    bytes.resize(static_cast<std::size_t>(length) - fill);
    return bytes;
}

bool isUTF8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination this only measures, so valid text normally ends in a buffer overflow
    // status. That is why just the two real error codes are tested, not U_FAILURE.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_ARGUMENT_ERROR;
}

// Runs the cipher in one direction over `input`; none when it fails (such as a bad padding).
std::optional<Bytes> runCipher(bool encrypting, const unsigned char* key, const unsigned char* iv,
                               const unsigned char* input, std::size_t size) {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv,
                                      encrypting ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes, so 16 bytes of input become 32 and the output needs room beyond
    // the input size.
    Bytes output(size + EVP_MAX_BLOCK_LENGTH);
    int written = 0;
    int finalWritten = 0;
    // Bad padding shows only in the final call, when the update may already have written
    // deciphered text, so the buffer is wiped on failure.
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input, static_cast<int>(size)) !=
            1 ||
        EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1) {
        OPENSSL_cleanse(output.data(), output.size());
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(written + finalWritten));
    return output;
}

}  // namespace

// An empty phrase still fills key_ and iv_; usable_ is what makes encrypt and decrypt refuse to
// use them.
PreferenceCipher::PreferenceCipher(std::string_view passPhrase) : usable_(!passPhrase.empty()) {
    std::array<unsigned char, 48> digest{};
    unsigned int length = 0;
    EVP_Digest(passPhrase.data(), passPhrase.size(), digest.data(), &length, EVP_sha384(), nullptr);
    std::copy(digest.begin(), digest.begin() + 32, key_.begin());
    std::copy(digest.begin() + 32, digest.end(), iv_.begin());
    OPENSSL_cleanse(digest.data(), digest.size());
}

PreferenceCipher::~PreferenceCipher() {
    // A plain fill of memory about to be released may be optimized away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(iv_.data(), iv_.size());
}

std::optional<std::string> PreferenceCipher::encrypt(std::string_view plainText) const {
    if (!usable_) {
        return std::nullopt;
    }
    const auto cipher =
        runCipher(true, key_.data(), iv_.data(),
                  reinterpret_cast<const unsigned char*>(plainText.data()), plainText.size());
    if (!cipher) {
        return std::nullopt;
    }
    // Empty text is enciphered too: it becomes one 16-byte block of padding, 24 characters here.
    return base64Encode(*cipher);
}

std::optional<std::string> PreferenceCipher::decrypt(std::string_view cipherText) const {
    const std::optional<Bytes> cipher = base64Decode(cipherText);
    if (!usable_ || !cipher) {
        return std::nullopt;
    }
    auto plain = runCipher(false, key_.data(), iv_.data(), cipher->data(), cipher->size());
    if (!plain) {
        return std::nullopt;
    }
    std::string text(plain->begin(), plain->end());
    OPENSSL_cleanse(plain->data(), plain->size());
    // A wrong key can produce valid padding by chance, so passing the cipher step alone does not
    // show that the text is readable.
    if (!isUTF8(text)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace quelto
