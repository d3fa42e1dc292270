/*
 * Turns an XML property list into a JSON value by recursive descent over text held in memory. A
 * reader moves one cursor forward: it passes the prolog, opens the root, reads one value, which
 * recurses for arrays and dictionaries, and closes the root. A failed step may leave the cursor
 * anywhere, since nothing goes back to try another reading. For a resource, the file's size is
 * checked on disk before it is loaded, and a failure is logged.
 */
#include "foundation/PropertyList.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// One pass over the text; every step fails by returning false, which fails the whole read.
class PlistReader {
public:
    explicit PlistReader(std::string_view text) : text_(text) {}

    std::optional<nlohmann::json> document() {
        skipProlog();
        if (!openTag("plist")) {
            return std::nullopt;
        }
        skipSpace();
        nlohmann::json value;
        if (!readValue(value, 0)) {
            return std::nullopt;
        }
        skipSpace();
        if (!closeTag("plist")) {
            return std::nullopt;
        }
        skipSpace();
        return at_ == text_.size() ? std::optional<nlohmann::json>(std::move(value)) : std::nullopt;
    }

private:
    struct Tag {
        std::string name;
        bool empty = false;  // <name/>
    };

    bool startsWith(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                                      text_[at_] == '\r')) {
            ++at_;
        }
    }

    // When "end" is not found the cursor goes to the end of the text, so callers that ignore the
    // result still stop, and the next tag they need is missing.
    bool skipPast(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos) {
            at_ = text_.size();
            return false;
        }
        at_ = found + end.size();
        return true;
    }

    // The XML declaration, the document type and comments before the root.
    void skipProlog() {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<!--")) {
                // Tested before the plain "<!", which also matches a comment but would end it at
                // the first ">" inside.
                skipPast("-->");
            } else if (startsWith("<!")) {
                skipPast(">");
            } else {
                return;
            }
        }
    }

    // "<name ...>" or "<name .../>"; attributes are skipped.
    std::optional<Tag> readTag() {
        if (at_ >= text_.size() || text_[at_] != '<' || startsWith("</")) {
            return std::nullopt;
        }
        const std::size_t end = text_.find('>', at_);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view inside = text_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        Tag tag;
        if (inside.ends_with('/')) {
            tag.empty = true;
            inside.remove_suffix(1);
        }
        // A tag without attributes may have no white space, and npos then takes all of it. In
        // plist version="1.0" the first space is at 5, which leaves plist.
        const std::size_t nameEnd = inside.find_first_of(" \t\r\n");
        tag.name = std::string(inside.substr(0, nameEnd));
        return tag.name.empty() ? std::nullopt : std::optional<Tag>(std::move(tag));
    }

    bool openTag(std::string_view name) {
        const std::optional<Tag> tag = readTag();
        return tag && tag->name == name && !tag->empty;
    }

    bool closeTag(std::string_view name) {
        const std::string close = "</" + std::string(name);
        if (!startsWith(close)) {
            return false;
        }
        at_ += close.size();
        skipSpace();
        // The name was matched as a prefix only; asking for the bracket here keeps "arrays" from
        // closing "array".
        if (at_ >= text_.size() || text_[at_] != '>') {
            return false;
        }
        ++at_;
        return true;
    }

    // Skips white space and comments between elements.
    void skipSpaceAndComments() {
        for (;;) {
            skipSpace();
            if (!startsWith("<!--")) {
                return;
            }
            skipPast("-->");
        }
    }

    static void appendUTF8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC gives 0xE2, 0x82, 0xAC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    static bool appendEntity(std::string& out, std::string_view entity) {
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [name, character] : kNamed) {
            if (entity == name) {
                out += character;
                return true;
            }
        }
        if (!entity.starts_with('#') || entity.size() < 2) {
            return false;
        }
        const bool hex = entity[1] == 'x';
        // #x41 leaves the digits 41 in base 16, and #65 leaves 65 in base 10; both give 65, the
        // letter A.
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // All the digits must be consumed, so #65z fails, and so do an empty or overflowing
        // number, zero, surrogates and codes above the Unicode range.
        const bool valid = error == std::errc() && end == digits.data() + digits.size() && code > 0 &&
                           code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (valid) {
            appendUTF8(out, code);
        }
        return valid;
    }

    // The text up to the closing tag of `name`, entities decoded.
    std::optional<std::string> readText(std::string_view name) {
        const std::size_t end = text_.find('<', at_);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view raw = text_.substr(at_, end - at_);
        at_ = end;
        // The text ends at the first opening bracket, so a child element or a comment inside it
        // fails here instead of being skipped.
        if (!closeTag(name)) {
            return std::nullopt;
        }
        std::string decoded;
        // Enough for the whole result: an entity is never shorter than the bytes it decodes to.
        decoded.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                decoded += raw[i];
                continue;
            }
            const std::size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos || !appendEntity(decoded, raw.substr(i + 1, semicolon - i - 1))) {
                return std::nullopt;
            }
            // The loop's increment then steps past the semicolon, so decoded text is not decoded
            // again: &amp;lt; becomes &lt;.
            i = semicolon;
        }
        return decoded;
    }

    bool readValue(nlohmann::json& value, std::size_t depth) {
        // Bounds the recursion through readArray() and readDict(), and so the stack. The root
        // value has depth 0, so 32 nested arrays can be read, but an item in the innermost would
        // have depth 32 and fails.
        if (depth >= PropertyList::kMaxDepth) {
            return false;
        }
        const std::optional<Tag> tag = readTag();
        if (!tag) {
            return false;
        }
        if (tag->name == "true" || tag->name == "false") {
            value = tag->name == "true";
            return tag->empty || closeTag(tag->name);
        }
        if (tag->name == "array") {
            value = nlohmann::json::array();
            return tag->empty || readArray(value, depth);
        }
        if (tag->name == "dict") {
            value = nlohmann::json::object();
            return tag->empty || readDict(value, depth);
        }
        const std::optional<std::string> text = tag->empty ? std::optional<std::string>("") : readText(tag->name);
        if (!text) {
            return false;
        }
        if (tag->name == "string") {
            value = *text;
            return true;
        }
        if (tag->name == "integer") {
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
            value = number;
            // from_chars skips no leading white space and stops at the first character it cannot
            // use, so " 5" and "5x" both fail. The value already assigned is dropped with the
            // failed read.
            return !text->empty() && error == std::errc() && end == text->data() + text->size();
        }
        if (tag->name == "real") {
            // from_chars also accepts the words inf and nan, which JSON numbers cannot express,
            // hence the finite check below.
            double number = 0;
            const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
            value = number;
            return !text->empty() && error == std::errc() && end == text->data() + text->size() &&
                   std::isfinite(number);
        }
        return false;
    }

    bool readArray(nlohmann::json& array, std::size_t depth) {
        for (;;) {
            skipSpaceAndComments();
            // At the end of the text this test fails and readValue() finds no tag, so an unclosed
            // array cannot loop for ever.
            if (startsWith("</")) {
                return closeTag("array");
            }
            nlohmann::json item;
            if (!readValue(item, depth + 1)) {
                return false;
            }
            array.push_back(std::move(item));
        }
    }

    bool readDict(nlohmann::json& dict, std::size_t depth) {
        for (;;) {
            skipSpaceAndComments();
            if (startsWith("</")) {
                return closeTag("dict");
            }
            if (!openTag("key")) {
                return false;
            }
            const std::optional<std::string> key = readText("key");
            skipSpaceAndComments();
            nlohmann::json item;
            // A key with no value fails, because readValue() meets the closing tag of the
            // dictionary.
            if (!key || !readValue(item, depth + 1)) {
                return false;
            }
            // A repeated key keeps its last value.
            dict[*key] = std::move(item);
        }
    }

    std::string_view text_;
    // Never passes the end of text_, which startsWith() relies on: substr() gives an empty view at
    // the end and throws beyond it.
    std::size_t at_ = 0;
};

}  // namespace

std::optional<nlohmann::json> PropertyList::readXML(std::string_view text) {
    if (text.size() > kMaxBytes) {
        return std::nullopt;
    }
    return PlistReader(text).document();
}

std::optional<nlohmann::json> PropertyList::readResource(const std::string& name) {
    const std::filesystem::path path = Bundle::resourcePath() / name;
    std::error_code error;
    // The overload with an error code reports a missing file without throwing, and the size is
    // known before anything is loaded.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxBytes) {
        debugLog("property list missing or too long: ", name);
        return std::nullopt;
    }
    const std::optional<std::string> text = FileManager::readFile(path);
    // readXML() measures the text again, which covers a file that grew since its size was taken.
    std::optional<nlohmann::json> list = text ? readXML(*text) : std::nullopt;
    if (!list) {
        debugLog("property list unreadable: ", name);
    }
    return list;
}

}  // namespace quelto
