#pragma once
// One person of the phone's address book, as the address-book reader gives it: the name's
// parts, the name as the book composes it, and the phone numbers as they were written.

#include <string>
#include <vector>

namespace quelto {

class AddressBookContact {
public:
    std::string firstName;
    std::string middleName;
    std::string lastName;
    std::string compositeName;
    std::vector<std::string> phoneNumbers;
};

}  // namespace quelto
