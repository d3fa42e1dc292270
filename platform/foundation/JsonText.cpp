#include "foundation/JsonText.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "foundation/UTF16.h"

namespace quelto {

namespace {

// Where the string whose text starts at `from` ends (its closing quote), npos when it does not.
// Quotes are looked for with memchr, which goes many bytes a step: a quote after an odd run of
// backslashes is escaped, one after an even run (or none) ends the string.
std::size_t endOfString(std::string_view text, std::size_t from) {
    for (std::size_t at = from; at < text.size(); ++at) {
        const void* quote = std::memchr(text.data() + at, '"', text.size() - at);
        if (quote == nullptr) {
            return std::string_view::npos;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        std::size_t backslashes = 0;
        while (at - backslashes > from && text[at - backslashes - 1] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Whether the arrays and objects of `text` nest no deeper than kMaxJsonDepth, counted over the
// whole text before any of it is built (nlohmann's callback parser, which could count as it goes,
// walks the enclosing list at the end of every object). Brackets inside strings do not count.
// On text that is JSON the count is the parser's own; text that is not is refused by the parse,
// and until the parser finds the fault it reads the same strings and brackets as the count. A
// NUL outside a string ends the text for the parser, and so for the count.
bool nestsWithinLimit(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        switch (text[at]) {
            case '\0':
                return true;
            case '"':
                at = endOfString(text, at + 1);
                if (at == std::string_view::npos) {
                    return true;  // an unclosed string: the parse refuses it
                }
                break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) {
                    return false;
                }
                break;
            case ']':
            case '}':
                if (depth == 0) {
                    return false;  // closes more than it opened: not JSON
                }
                --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

// The characters the two-character escapes stand for; zero for a letter that is no such escape.
char unescaped(char letter) {
    switch (letter) {
        case '"':
        case '\\':
        case '/':
            return letter;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

// The string between the quotes of `body` (its text without them) when it holds only plain
// characters and two-character escapes; none for a \u escape, a control character or text that
// is not UTF-8, which the full parse judges.
std::optional<std::string> plainString(std::string_view body) {
    if (!UTF16::isWellFormedUTF8(body)) {
        return std::nullopt;
    }
    std::string string;
    string.reserve(body.size());
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t escape = std::min(body.find('\\', at), body.size());
        const std::string_view run = body.substr(at, escape - at);
        if (std::any_of(run.begin(), run.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            return std::nullopt;
        }
        string.append(run);
        if (escape == body.size()) {
            break;
        }
        const char letter = escape + 1 < body.size() ? unescaped(body[escape + 1]) : 0;
        if (letter == 0) {
            return std::nullopt;
        }
        string.push_back(letter);
        at = escape + 2;
    }
    return string;
}

// Reads plain strings and the punctuation between them from `text`, without building values; a
// step that meets anything else fails, and the caller reads the text in full instead.
class PlainScanner {
public:
    explicit PlainScanner(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }

    // The one character `c`, after any white space.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    std::optional<std::string> string() {
        if (!take('"')) {
            return std::nullopt;
        }
        const std::size_t end = endOfString(text_, at_);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::optional<std::string> string = plainString(text_.substr(at_, end - at_));
        at_ = end + 1;
        return string;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

using StringMembers = std::vector<std::pair<std::string, std::string>>;

// The members of an object whose every value is a plain string; none for any other text.
std::optional<StringMembers> plainStringMembers(std::string_view text) {
    PlainScanner scanner(text);
    StringMembers members;
    if (!scanner.take('{')) {
        return std::nullopt;
    }
    if (!scanner.take('}')) {
        do {
            std::optional<std::string> key = scanner.string();
            if (!key || !scanner.take(':')) {
                return std::nullopt;
            }
            std::optional<std::string> value = scanner.string();
            if (!value) {
                return std::nullopt;
            }
            members.emplace_back(std::move(*key), std::move(*value));
        } while (scanner.take(','));
        if (!scanner.take('}')) {
            return std::nullopt;
        }
    }
    if (!scanner.atEnd()) {
        return std::nullopt;
    }
    return members;
}

}  // namespace

std::optional<StringMembers> stringMembersOfObject(std::string_view text) {
    if (std::optional<StringMembers> members = plainStringMembers(text)) {
        return members;
    }
    const nlohmann::json value = parseJsonText(text);
    if (!value.is_object()) {
        return std::nullopt;
    }
    StringMembers members;
    for (const auto& [key, member] : value.items()) {
        if (member.is_string()) {
            members.emplace_back(key, member.get<std::string>());
        }
    }
    return members;
}

std::optional<std::string> firstStringOfArray(std::string_view text) {
    if (text.size() >= 4 && text.starts_with("[\"") && text.ends_with("\"]") && endOfString(text, 2) == text.size() - 2) {
        if (std::optional<std::string> string = plainString(text.substr(2, text.size() - 4))) {
            return string;
        }
    }
    const nlohmann::json value = parseJsonText(text);
    if (value.is_array() && !value.empty() && value.front().is_string()) {
        return value.front().get<std::string>();
    }
    return std::nullopt;
}

nlohmann::json parseJsonText(std::string_view text) {
    if (!nestsWithinLimit(text)) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(text, nullptr, false);
}

std::string jsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quelto
