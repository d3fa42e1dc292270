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
constexpr std::string_view kUTF16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUTF16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kUTF8Encoding = "UTF-8";
constexpr std::string_view kChinesePhoneEncoding = "GB18030";
constexpr std::string_view kCardStart = "BEGIN:";
constexpr std::string_view kCardEnd = "END:VCARD";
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

// The first `separator` of `text` outside double quotes (a parameter value may hold ":" or ";"),
// the text starting inside quotes when `quoted`.
std::size_t findOutsideQuotes(std::string_view text, char separator, bool quoted = false) {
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
    bool tooLong = false;    // read, and its value past the bound: dropped, and its card left out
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

// The property a line's name and parameters (all before its colon, unfolded) start.
Property propertyOfHead(std::string_view head) {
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

// The value's bytes, decoded when quoted-printable.
std::string valueBytes(const Property& property) {
    return property.quotedPrintable ? hexEscapesDecoded(property.value, '=') : property.value;
}

// Whether the value names no charset and its bytes are not UTF-8.
bool isUnnamedOtherThanUTF8(const Property& property) {
    return !property.charset && !isWellFormedUTF8(valueBytes(property));
}

// The value's text in UTF-8, converted from the charset it names; one that names none is
// UTF-8, or GB18030 when its card's bytes are not UTF-8 (as phones in China write them).
std::string cardValueText(const Property& property, bool cardInUTF8) {
    const std::string bytes = valueBytes(property);
    std::string encoding(cardInUTF8 ? kUTF8Encoding : kChinesePhoneEncoding);
    if (property.charset) {
        encoding = HTMLEncoding::encodingForLabel(*property.charset).value_or(std::string(kUTF8Encoding));
    }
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

// A card while its properties come in. Its names and numbers are kept as written until it
// ends: only then is it known whether its bytes are UTF-8.
struct CardInProgress {
    std::optional<Property> formattedName;
    std::optional<Property> name;
    std::vector<Property> numbers;
    bool leftOut = false;  // past a bound of a card
};

// Whether the card's values that name no charset are all UTF-8.
bool isCardInUTF8(const CardInProgress& card) {
    const auto otherThanUTF8 = [](const std::optional<Property>& value) {
        return value && isUnnamedOtherThanUTF8(*value);
    };
    return !otherThanUTF8(card.formattedName) && !otherThanUTF8(card.name) &&
           std::none_of(card.numbers.begin(), card.numbers.end(), isUnnamedOtherThanUTF8);
}

AddressBookContact contactOfCard(const CardInProgress& card) {
    const bool inUTF8 = isCardInUTF8(card);
    AddressBookContact contact;
    if (card.formattedName) {
        contact.compositeName = unescaped(cardValueText(*card.formattedName, inUTF8));
    }
    if (card.name) {
        const std::vector<std::string> parts = components(cardValueText(*card.name, inUTF8));
        contact.lastName = parts.size() > 0 ? parts[0] : "";
        contact.firstName = parts.size() > 1 ? parts[1] : "";
        contact.middleName = parts.size() > 2 ? parts[2] : "";
    }
    for (const Property& number : card.numbers) {
        contact.phoneNumbers.push_back(numberOfTelValue(cardValueText(number, inUTF8)));
    }
    if (contact.compositeName.empty()) {
        contact.compositeName = VCardReader::composeName(contact);
    }
    return contact;
}

bool isFoldedLine(std::string_view line) { return !line.empty() && (line.front() == ' ' || line.front() == '\t'); }

// The book's cards as its lines come in. A line may be folded anywhere, also within a
// property's name and parameters: those are gathered until the colon comes, and the property
// ends where the next line that is not folded starts, so each is handled one line late.
class VCardBookReader {
public:
    void take(std::string_view line) {
        if (property_ && property_->softBreak) {
            append(line);
        } else if (isFoldedLine(line) && (property_ || head_)) {
            continueLine(line.substr(1));
        } else {
            finishLine();
            head_.emplace();
            continueLine(line);
        }
    }

    bool failed() const { return book_.error.has_value(); }

    VCardReader::Book finish() && {
        if (!failed()) {
            finishLine();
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
        head_.reset();
    }

    void continueLine(std::string_view piece) {
        if (property_) {
            append(piece);
            return;
        }
        // Still before the colon: the name and parameters, kept until it comes.
        Head& head = *head_;
        const std::size_t colon = findOutsideQuotes(piece, ':', head.inQuotes);
        const std::string_view headPiece = piece.substr(0, colon);
        if (head.text.size() + headPiece.size() > VCardReader::kMaxValueLength) {
            head_.reset();
            property_.emplace();  // no name: walked past, whatever it is
            return;
        }
        head.text.append(headPiece);
        head.inQuotes ^= std::count(headPiece.begin(), headPiece.end(), '"') % 2 == 1;
        if (colon == std::string_view::npos) {
            return;
        }
        property_ = propertyOfHead(head.text);
        head_.reset();
        append(piece.substr(colon + 1));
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
        if (!property.read || property.tooLong) {
            return;
        }
        if (property.value.size() + piece.size() > VCardReader::kMaxValueLength) {
            property.tooLong = true;
            property.value.clear();
            return;
        }
        property.value.append(piece);
    }

    // Ends the line being read; a line without a colon is no property.
    void finishLine() {
        head_.reset();
        if (!property_) {
            return;
        }
        Property property = std::move(*property_);
        property_.reset();
        if (property.tooLong) {
            if (card_) {
                card_->leftOut = true;
            }
            return;
        }
        if (!property.read) {
            return;
        }
        const std::string_view value = trimmedBlanks(property.value);
        if (property.name == "BEGIN" && equalsUpperCased(value, "VCARD")) {
            card_.emplace();
        } else if (property.name == "END" && equalsUpperCased(value, "VCARD") && card_) {
            finishCard();
        } else if (card_ && !card_->leftOut) {
            readIntoCard(std::move(property));
        }
    }

    void finishCard() {
        const CardInProgress card = std::move(*card_);
        card_.reset();
        if (card.leftOut) {
            return;
        }
        if (book_.contacts.size() == VCardReader::kMaxCards) {
            fail("the address book holds more than " + std::to_string(VCardReader::kMaxCards) + " cards");
            return;
        }
        book_.contacts.push_back(contactOfCard(card));
    }

    void readIntoCard(Property property) {
        CardInProgress& card = *card_;
        if (property.name == "FN") {
            card.formattedName = std::move(property);
        } else if (property.name == "N") {
            card.name = std::move(property);
        } else if (property.name == "TEL" && !numberOfTelValue(valueBytes(property)).empty()) {
            if (card.numbers.size() == VCardReader::kMaxPhones) {
                card.leftOut = true;
                return;
            }
            card.numbers.push_back(std::move(property));
        }
    }

    // The name and parameters of a line whose colon is still to come, and whether they end
    // inside quotes, kept up as each folded piece comes rather than counted again.
    struct Head {
        std::string text;
        bool inQuotes = false;
    };

    VCardReader::Book book_;
    std::optional<Head> head_;
    std::optional<Property> property_;
    std::optional<CardInProgress> card_;
};

// The line at the start of `text`, which then starts after its end. Lines end in LF, CR LF, CR
// alone (as old Macs wrote them), or CR CR LF (a CR LF text saved again by a tool that writes each
// LF as CR LF).
std::string_view nextLine(std::string_view& text) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    std::size_t next = end;
    while (next < text.size() && text[next] == '\r') {
        ++next;
    }
    if (next < text.size() && text[next] == '\n') {
        ++next;
    }
    text.remove_prefix(next);
    return line;
}

// Each file starts with one (some tools write two): two exports joined have one where the second
// starts.
std::string_view withoutByteOrderMarks(std::string_view line) {
    while (line.starts_with(kUTF8ByteOrderMark)) {
        line.remove_prefix(kUTF8ByteOrderMark.size());
    }
    return line;
}

bool startsWithUpperCased(std::string_view text, std::string_view upper) {
    return text.size() >= upper.size() && equalsUpperCased(text.substr(0, upper.size()), upper);
}

// What follows a card's end on its line, when that is the start of another card.
std::optional<std::string_view> cardStartAfterCardEnd(std::string_view line) {
    if (!startsWithUpperCased(line, kCardEnd)) {
        return std::nullopt;
    }
    const std::string_view rest = withoutByteOrderMarks(line.substr(kCardEnd.size()));
    return startsWithUpperCased(rest, kCardStart) ? std::optional(rest) : std::nullopt;
}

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
    // A book saved as UTF-16 ("Unicode") is read as its UTF-8, byte order mark and all.
    std::string fromUTF16;
    if (text.starts_with(kUTF16LittleEndianMark) || text.starts_with(kUTF16BigEndianMark)) {
        fromUTF16 = HTMLEncoding::decode(text, std::nullopt, text.size());
        text = fromUTF16;
    }
    VCardBookReader reader;
    while (!text.empty() && !reader.failed()) {
        std::string_view line = withoutByteOrderMarks(nextLine(text));
        // An export whose last line has no break, joined to another: its end runs into the
        // other's first line, and the two cards must stay two.
        if (const std::optional<std::string_view> next = cardStartAfterCardEnd(line)) {
            reader.take(line.substr(0, kCardEnd.size()));
            line = *next;
        }
        reader.take(line);
    }
    return std::move(reader).finish();
}

}  // namespace quelto
