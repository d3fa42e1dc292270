#include "services/VCardReader.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include "foundation/HexEscapes.h"
#include "ui/HTMLEncoding.h"

namespace quelto {

namespace {

constexpr std::string_view kUTF8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUTF8Encoding = "UTF-8";
// The properties the reader takes; every other one is walked past.
constexpr std::array<std::string_view, 5> kCardPropertiesRead = {"BEGIN", "END", "FN", "N", "TEL"};

char upperCasedByte(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool equalsUpperCased(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) { return upperCasedByte(a) == b; });
}

std::string upperCased(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), upperCasedByte);
    return upper;
}

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The first `separator` of `text` outside double quotes (a parameter value may hold ":" or ";").
std::size_t findOutsideQuotes(std::string_view text, char separator) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == separator && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// One property while its lines come in.
struct Property {
    std::string name;  // upper-cased, without its group and parameters
    bool read = false;
    bool quotedPrintable = false;
    std::optional<std::string> charset;
    std::string value;       // as written, its lines joined; kept only when read
    bool softBreak = false;  // its last line ended in a quoted-printable soft break
};

void readCardParameters(std::string_view parameters, Property& property) {
    while (!parameters.empty()) {
        const std::size_t end = std::min(findOutsideQuotes(parameters, ';'), parameters.size());
        const std::string_view parameter = parameters.substr(0, end);
        parameters.remove_prefix(std::min(end + 1, parameters.size()));
        const std::size_t equals = parameter.find('=');
        const std::string_view key = trimmedBlanks(parameter.substr(0, std::min(equals, parameter.size())));
        std::string_view value = equals == std::string_view::npos ? key : trimmedBlanks(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // vCard 2.1 may name an encoding without "ENCODING=".
        if ((equals == std::string_view::npos || equalsUpperCased(key, "ENCODING")) &&
            equalsUpperCased(value, "QUOTED-PRINTABLE")) {
            property.quotedPrintable = true;
        } else if (equals != std::string_view::npos && equalsUpperCased(key, "CHARSET")) {
            property.charset = std::string(value);
        }
    }
}

// The property a line starts, none for a line without a name and a value.
std::optional<Property> propertyStartedBy(std::string_view line, std::string_view& value) {
    const std::size_t colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view head = line.substr(0, colon);
    const std::size_t semicolon = std::min(head.find(';'), head.size());
    std::string_view name = head.substr(0, semicolon);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);  // "item1.TEL"
    }
    Property property;
    property.name = upperCased(trimmedBlanks(name));
    property.read = std::find(kCardPropertiesRead.begin(), kCardPropertiesRead.end(), property.name) != kCardPropertiesRead.end();
    // Also of a property that is not read: its soft breaks tell where it ends.
    readCardParameters(head.substr(std::min(semicolon + 1, head.size())), property);
    value = line.substr(colon + 1);
    return property;
}

bool isWellFormedUTF8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(data, at, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

// The value's text in UTF-8: decoded when quoted-printable, converted from its charset.
std::string cardValueText(const Property& property) {
    std::string bytes = property.quotedPrintable ? hexEscapesDecoded(property.value, '=') : property.value;
    const std::string encoding =
        property.charset ? HTMLEncoding::encodingForLabel(*property.charset).value_or(std::string(kUTF8Encoding))
                         : std::string(kUTF8Encoding);
    if (encoding == kUTF8Encoding && isWellFormedUTF8(bytes)) {
        return bytes;
    }
    return HTMLEncoding::decode(bytes, encoding, bytes.size());
}

// A text value with "\\", "\,", "\;" and "\n" undone.
std::string unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            text += (value[i] == 'n' || value[i] == 'N') ? ' ' : value[i];
        } else {
            text += value[i];
        }
    }
    return text;
}

// The components of a structured value, split at unescaped ";".
std::vector<std::string> components(std::string_view value) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            parts.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    for (std::string& part : parts) {
        part = unescaped(part);
    }
    return parts;
}

// A number as written, or the number of a "tel:" address without its parameters.
std::string numberOfTelValue(std::string_view value) {
    value = trimmedBlanks(value);
    if (value.size() >= 4 && equalsUpperCased(value.substr(0, 4), "TEL:")) {
        value.remove_prefix(4);
        value = value.substr(0, std::min(value.find(';'), value.size()));
    }
    return std::string(value);
}

// Whether `text` holds a character past the Latin scripts (a CJK name, say).
bool holdsWideCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0xE0; });
}

// The book's cards as its lines come in. A property ends where the next one starts, so each is
// handled one line late.
class VCardBookReader {
public:
    void take(std::string_view line) {
        if (property_) {
            if (property_->softBreak) {
                append(line);
                return;
            }
            if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                append(line.substr(1));
                return;
            }
            finishProperty();
        }
        std::string_view value;
        property_ = propertyStartedBy(line, value);
        if (property_) {
            append(value);
        }
    }

    bool failed() const { return book_.error.has_value(); }

    VCardReader::Book finish() && {
        if (property_ && !failed()) {
            finishProperty();
        }
        if (failed()) {
            book_.contacts.clear();
        }
        return std::move(book_);
    }

private:
    void fail(std::string why) {
        book_.error = std::move(why);
        property_.reset();
    }

    void append(std::string_view piece) {
        Property& property = *property_;
        if (property.quotedPrintable) {
            const std::string_view padded = trimmedBlanks(piece);
            property.softBreak = !padded.empty() && padded.back() == '=';
            if (property.softBreak) {
                piece = piece.substr(0, piece.rfind('='));
            }
        }
        if (!property.read) {
            return;
        }
        if (property.value.size() + piece.size() > VCardReader::kMaxValueLength) {
            fail("a name or number in the address book is longer than " +
                 std::to_string(VCardReader::kMaxValueLength) + " bytes");
            return;
        }
        property.value.append(piece);
    }

    void finishProperty() {
        const Property property = std::move(*property_);
        property_.reset();
        if (!property.read) {
            return;
        }
        const std::string_view value = trimmedBlanks(property.value);
        if (property.name == "BEGIN" && equalsUpperCased(value, "VCARD")) {
            card_.emplace();
            named_ = false;
        } else if (property.name == "END" && equalsUpperCased(value, "VCARD") && card_) {
            finishCard();
        } else if (card_) {
            readIntoCard(property);
        }
    }

    void finishCard() {
        if (book_.contacts.size() == VCardReader::kMaxCards) {
            fail("the address book holds more than " + std::to_string(VCardReader::kMaxCards) + " cards");
            return;
        }
        if (!named_) {
            card_->compositeName = VCardReader::composeName(*card_);
        }
        book_.contacts.push_back(std::move(*card_));
        card_.reset();
    }

    void readIntoCard(const Property& property) {
        AddressBookContact& contact = *card_;
        if (property.name == "FN") {
            contact.compositeName = unescaped(cardValueText(property));
            named_ = !contact.compositeName.empty();
        } else if (property.name == "N") {
            const std::vector<std::string> parts = components(cardValueText(property));
            contact.lastName = parts.size() > 0 ? parts[0] : "";
            contact.firstName = parts.size() > 1 ? parts[1] : "";
            contact.middleName = parts.size() > 2 ? parts[2] : "";
        } else if (property.name == "TEL") {
            std::string number = numberOfTelValue(cardValueText(property));
            if (number.empty()) {
                return;
            }
            if (contact.phoneNumbers.size() == VCardReader::kMaxPhones) {
                fail("a card of the address book holds more than " + std::to_string(VCardReader::kMaxPhones) +
                     " numbers");
                return;
            }
            contact.phoneNumbers.push_back(std::move(number));
        }
    }

    VCardReader::Book book_;
    std::optional<Property> property_;
    std::optional<AddressBookContact> card_;
    bool named_ = false;
};

}  // namespace

std::string VCardReader::composeName(const AddressBookContact& contact) {
    const std::string& first = contact.firstName;
    const std::string& middle = contact.middleName;
    const std::string& last = contact.lastName;
    if (holdsWideCharacters(first + middle + last)) {
        return last + middle + first;
    }
    std::string name;
    for (const std::string* part : {&first, &middle, &last}) {
        if (!part->empty()) {
            name += (name.empty() ? "" : " ") + *part;
        }
    }
    return name;
}

VCardReader::Book VCardReader::parse(std::string_view text) {
    if (text.starts_with(kUTF8ByteOrderMark)) {
        text.remove_prefix(kUTF8ByteOrderMark.size());
    }
    VCardBookReader reader;
    while (!text.empty() && !reader.failed()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        reader.take(line);
    }
    return std::move(reader).finish();
}

}  // namespace quelto
