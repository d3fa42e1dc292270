#pragma once
// The local people search: how every people list of the client is filtered while the user
// types, on the phone and without a request. An entry matches a key when its text, the
// text's pinyin or the pinyin initials contain the key (a plain substring test on lower-cased
// texts), or else when its extra text (a phone number) does. The pinyin gives each Chinese
// character its syllable without separators and keeps letters and digits; a name's first
// character takes its surname reading (曾 Zeng, 单 Shan).
//
// Pure functions, safe on any thread; the conversions are slow, so screens run them through
// QVPeopleSearcher, off the main thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

class QVPeopleSearch {
public:
    // What one entry of a list offers the search.
    struct Entry {
        std::optional<std::string> text;   // none: matched by nothing but the extra text
        std::optional<std::string> extra;  // tried last, as it stands (a phone number)
    };

    // The field's text with spaces and tabs trimmed at both ends, lower-cased; "" means no search.
    static std::string searchKey(std::string_view text);
    // Upper-case syllables; "" when no character gives pinyin (only emoji, say).
    static std::string pinyin(std::string_view text);
    // One letter for each UTF-16 unit that gives pinyin, in order.
    static std::string initials(std::string_view text);
    static std::string lowerCased(std::string_view text);

    // `key` as searchKey gives it.
    static bool matches(const Entry& entry, const std::string& key);
    // The positions of the matching entries, in list order.
    static std::vector<std::size_t> matchingIndices(const std::vector<Entry>& entries, const std::string& key);
};

}  // namespace quelto
