#include "people/FriendSortSection.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "foundation/Log.h"

namespace quelto {

namespace {

constexpr int32_t kSurnameLength = 2;
// The first two characters of a name lie within its first 8 bytes: a character takes at most
// 4 bytes of UTF-8, and a broken sequence becomes one replacement character within 3.
constexpr std::size_t kSurnameBytes = 8;
// Names come from outside; past this many different starts the remembered letters are dropped
// and remembered afresh.
constexpr std::size_t kRememberedStarts = 4096;

// Names read as names: the surname readings of "Han-Latin/Names", then plain ASCII letters.
// A transliterator is not safe to share between threads, so each thread keeps its own.
const icu::Transliterator* nameTransliterator() {
    thread_local const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "Han-Latin/Names; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            debugLog("no pinyin transliterator: ", u_errorName(status));
            made.reset();
        }
        return made;
    }();
    return transliterator.get();
}

// Only the first letter counts, and the longest surnames (尉迟, 万俟) are two characters:
// their reading needs no more, and a long name costs no more than a short one.
icu::UnicodeString surnameStart(const icu::UnicodeString& name) {
    return icu::UnicodeString(name, 0, name.moveIndex32(0, kSurnameLength));
}

char sectionLetterOfStart(icu::UnicodeString start) {
    if (const icu::Transliterator* transliterator = nameTransliterator()) {
        transliterator->transliterate(start);
    }
    if (start.isEmpty()) {
        return '#';
    }
    char16_t first = start.charAt(0);
    if (first >= u'a' && first <= u'z') {
        first = static_cast<char16_t>(first - u'a' + u'A');
    }
    if (first < u'A' || first > u'Z') {
        return '#';
    }
    return static_cast<char>(first);
}

// The letters of the name starts seen so far, shared by every thread: the transliteration is
// slow, and a list is sectioned again after every change.
struct RememberedSectionLetters {
    std::mutex mutex;
    std::unordered_map<std::u16string, char> letters;
};

RememberedSectionLetters& rememberedSectionLetters() {
    static RememberedSectionLetters remembered;
    return remembered;
}

}  // namespace

std::string friendSectionTitle(const std::optional<std::string>& name) {
    if (!name || name->empty()) {
        return "#";
    }
    const std::string_view leading = std::string_view(*name).substr(0, kSurnameBytes);
    const icu::UnicodeString start = surnameStart(icu::UnicodeString::fromUTF8(leading));
    std::u16string key(start.getBuffer(), static_cast<std::size_t>(start.length()));
    RememberedSectionLetters& remembered = rememberedSectionLetters();
    {
        std::lock_guard lock(remembered.mutex);
        if (const auto found = remembered.letters.find(key); found != remembered.letters.end()) {
            return std::string(1, found->second);
        }
    }
    // Worked out unlocked, so threads do not wait on each other's transliterations.
    const char letter = sectionLetterOfStart(start);
    std::lock_guard lock(remembered.mutex);
    if (remembered.letters.size() >= kRememberedStarts) {
        remembered.letters.clear();
    }
    remembered.letters.emplace(std::move(key), letter);
    return std::string(1, letter);
}

namespace {

// "A" to "Z" rank 0 to 25, "#" 26, anything else after it.
int indexTitleRank(const std::string& title) {
    if (title.size() == 1 && title[0] >= 'A' && title[0] <= 'Z') {
        return title[0] - 'A';
    }
    return title == "#" ? 26 : 27;
}

}  // namespace

const std::vector<std::string>& friendIndexTitles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> letters;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            letters.emplace_back(1, letter);
        }
        letters.emplace_back("#");
        return letters;
    }();
    return titles;
}

SectionedPositions sectionedPositions(const std::vector<std::optional<std::string>>& names) {
    SectionedPositions sections;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string title = friendSectionTitle(names[index]);
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& s) { return s.first == title; });
        if (section == sections.end()) {
            sections.emplace_back(title, std::vector<std::size_t>{});
            section = sections.end() - 1;
        }
        section->second.push_back(index);
    }
    std::sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!sections.empty() && sections.front().first == "#") {
        std::rotate(sections.begin(), sections.begin() + 1, sections.end());
    }
    return sections;
}

std::optional<std::size_t> sectionForIndexTitle(const std::vector<std::string>& sectionTitles,
                                                const std::string& title) {
    const int wanted = indexTitleRank(title);
    for (std::size_t index = 0; index < sectionTitles.size(); ++index) {
        if (indexTitleRank(sectionTitles[index]) >= wanted) {
            return index;
        }
    }
    return std::nullopt;
}

void forgetRememberedSectionLetters() {
    RememberedSectionLetters& remembered = rememberedSectionLetters();
    std::lock_guard lock(remembered.mutex);
    remembered.letters.clear();
}

std::string transliteratedSectionTitle(const std::optional<std::string>& name) {
    if (!name || name->empty()) {
        return "#";
    }
    return std::string(1, sectionLetterOfStart(surnameStart(icu::UnicodeString::fromUTF8(*name))));
}

}  // namespace quelto
