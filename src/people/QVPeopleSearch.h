#pragma once
// The local people search: how every people list of the client is filtered while the user
// types, on the phone and without a request. An entry matches a key when its text, the
// text's pinyin or the pinyin initials contain the key (a plain substring test on lower-cased
// texts), or else when its extra text (a phone number) does. The pinyin gives each Chinese
// character its syllable without separators and keeps letters and digits; a name's start
// takes its surname reading (曾 Zeng, 单 Shan, 万俟 Moqi).
//
// The texts of a name are worked out once and remembered (textsOf), so a list searched key
// after key converts each name once; a walk then only compares. Pure functions, safe on any
// thread; the first conversion of a name is slow, so screens run walks through
// QVPeopleSearcher, off the main thread.

#include <cstddef>
#include <memory>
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

    // The lower-cased texts one name is searched by.
    struct Texts {
        std::string text;
        std::string pinyin;    // "" when no character gives pinyin (only emoji, say)
        std::string initials;
    };

    // An entry ready for walks: its name's texts (none without a name), its extra text lower-cased.
    struct Prepared {
        std::shared_ptr<const Texts> texts;
        std::optional<std::string> extra;
    };

    // The field's text with spaces and tabs trimmed at both ends, lower-cased; "" means no search.
    static std::string searchKey(std::string_view text);
    // Upper-case syllables; "" when no character gives pinyin.
    static std::string pinyin(std::string_view text);
    // One letter for each UTF-16 unit that gives pinyin, in order.
    static std::string initials(std::string_view text);
    static std::string lowerCased(std::string_view text);

    // The texts of `name`, worked out at its first search and remembered for the process.
    static std::shared_ptr<const Texts> textsOf(std::string_view name);
    // Forgets the remembered texts (at logout: they are the last user's people's names).
    static void forgetRememberedNames();
    static Prepared prepare(const Entry& entry);

    // `key` as searchKey gives it.
    static bool matches(const Prepared& entry, const std::string& key);
    static bool matches(const Entry& entry, const std::string& key) { return matches(prepare(entry), key); }
    // The positions of the matching entries, in list order.
    static std::vector<std::size_t> matchingIndices(const std::vector<Prepared>& entries, const std::string& key);
};

}  // namespace quelto
