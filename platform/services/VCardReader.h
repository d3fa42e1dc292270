#pragma once
// Reads the contacts of a vCard text as phones and address books write it (versions 2.1 to
// 4.0): each card's formatted name (FN), structured name (N: last;first;middle;...) and
// telephone numbers (TEL, whatever their types or group, "item1.TEL"). Lines folded with a
// leading space or tab are joined wherever the fold falls, also within a property's name,
// group or parameters; so are quoted-printable lines that end in a soft break ("="). A value
// in QUOTED-PRINTABLE is decoded, one with a CHARSET (GB2312, GBK, Big5, ...) converted to
// UTF-8. Values that name no charset are UTF-8, unless some of their card's bytes are not: the
// card is then read as GB18030, as phones in China write it. Bytes their encoding does not
// allow read as U+FFFD; the text escapes of names are undone; a "tel:" address gives its number
// without its parameters (";ext=102"). A text that starts with a UTF-16 byte order mark (a
// "Unicode" save) is read as UTF-16, either byte order. A byte order mark at the start of a
// line is skipped (two exports joined have one before each's first card); lines end in LF,
// CR LF or CR CR LF.
// Everything else of a card is walked past, whatever its length (a photo). A card without FN
// composes its name from N as the book does for Chinese names: last, middle and first name run
// together when one of them is written in Chinese, else first, middle and last separated by
// spaces.
//
// The text comes from a file a person keeps, so what is read is bounded. A card with more than
// kMaxPhones numbers, or a name or number longer than kMaxValueLength bytes as written, is left
// out and the rest of the book read. A book of more than kMaxCards cards is refused as a whole
// (the import then says it failed, as for a file too large to read) rather than read in part:
// a list cut short would say, wrongly, that the people left out have no account. The text is
// walked line by line; nothing but the card and the property being read is kept beside it.
// Pure functions, safe on any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/AddressBookContact.h"

namespace quelto {

class VCardReader {
public:
    static constexpr std::size_t kMaxCards = 20000;
    static constexpr std::size_t kMaxPhones = 32;
    static constexpr std::size_t kMaxValueLength = 1024;

    // The cards read, or why the book was refused (then without cards).
    struct Book {
        std::vector<AddressBookContact> contacts;
        std::optional<std::string> error;
    };

    // The cards of `text` in their order, also those without a number.
    static Book parse(std::string_view text);
    // The name the book shows for `contact`'s parts.
    static std::string composeName(const AddressBookContact& contact);
};

}  // namespace quelto
