#pragma once
// Reads the contacts of a vCard text (versions 2.1 to 4.0): each card's formatted name (FN),
// structured name (N: last;first;middle;...) and telephone numbers (TEL, whatever their
// types). Folded lines are joined and the text escapes of names undone; everything else of a
// card is skipped. A card without FN composes its name from N as the book does for Chinese
// names: last, middle and first name run together when one of them is written in Chinese,
// else first, middle and last separated by spaces.
//
// The text comes from a file a person keeps, so what is read is bounded: at most kMaxCards
// cards, kMaxPhones numbers a card and kMaxValueLength bytes a value; anything beyond is
// dropped. Pure functions, safe on any thread.

#include <cstddef>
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

    // The cards of `text` in their order, also those without a number.
    static std::vector<AddressBookContact> parse(std::string_view text);
    // The name the book shows for `contact`'s parts.
    static std::string composeName(const AddressBookContact& contact);
};

}  // namespace quelto
