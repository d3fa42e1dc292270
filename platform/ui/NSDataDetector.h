#pragma once
// Finds links and phone numbers in text, as the platform's data detector does for labels:
// addresses starting "http://", "https://" or "www." (up to the first character that cannot be
// in an address, without closing punctuation), and phone numbers of 7 to 20 digits, with an
// optional country code or an area code joined by a dash. Safe on any thread.

#include <string>
#include <vector>

#include "foundation/NSRange.h"

namespace quelto {

enum NSTextCheckingType : unsigned {
    NSTextCheckingTypeLink = 1u << 5,
    NSTextCheckingTypePhoneNumber = 1u << 11,
};

struct NSTextCheckingResult {
    NSTextCheckingType resultType = NSTextCheckingTypeLink;
    NSRange range;            // UTF-16 units of the text searched
    std::string URL;          // a link's address ("www." gains "http://")
    std::string phoneNumber;  // the number as written

    friend bool operator==(const NSTextCheckingResult&, const NSTextCheckingResult&) = default;
};

class NSDataDetector {
public:
    explicit NSDataDetector(unsigned types) : types_(types) {}

    // In text order; a phone number inside a link is part of the link.
    std::vector<NSTextCheckingResult> matchesInString(const std::string& text) const;

private:
    unsigned types_;
};

}  // namespace quelto
