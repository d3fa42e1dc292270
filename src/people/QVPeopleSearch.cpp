#include "people/QVPeopleSearch.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include "foundation/Log.h"

namespace quelto {

namespace {

// Syllables already worked out, shared by every thread: a walk meets the same characters in
// name after name, and the transliteration is slow. Bounded, since names come from outside.
constexpr std::size_t kRememberedSyllables = 8192;

// A transliterator is not safe to share between threads, so each thread keeps its own pair.
std::unique_ptr<icu::Transliterator> makeSearchTransliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        debugLog("no pinyin transliterator ", id, ": ", u_errorName(status));
        made.reset();
    }
    return made;
}

const icu::Transliterator* searchTransliterator(bool nameStart) {
    thread_local const std::unique_ptr<icu::Transliterator> plain =
        makeSearchTransliterator("Han-Latin; Latin-ASCII");
    thread_local const std::unique_ptr<icu::Transliterator> names =
        makeSearchTransliterator("Han-Latin/Names; Latin-ASCII");
    return nameStart ? names.get() : plain.get();
}

bool isHanCharacter(UChar32 character) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(character, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// The letters of one Han character's reading, upper case; "" when it has none.
std::string transliteratedSyllable(UChar32 character, bool nameStart) {
    icu::UnicodeString text(character);
    if (const icu::Transliterator* transliterator = searchTransliterator(nameStart)) {
        transliterator->transliterate(text);
    }
    std::string syllable;
    for (int32_t index = 0; index < text.length(); ++index) {
        const char16_t unit = text.charAt(index);
        if (unit >= u'a' && unit <= u'z') {
            syllable.push_back(static_cast<char>(unit - u'a' + 'A'));
        } else if (unit >= u'A' && unit <= u'Z') {
            syllable.push_back(static_cast<char>(unit));
        }
    }
    return syllable;
}

struct RememberedSyllables {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::string> syllables;
};

RememberedSyllables& rememberedSyllables() {
    static RememberedSyllables remembered;
    return remembered;
}

std::string syllableOf(UChar32 character, bool nameStart) {
    const std::uint64_t key = (static_cast<std::uint64_t>(character) << 1) | (nameStart ? 1 : 0);
    RememberedSyllables& remembered = rememberedSyllables();
    {
        std::lock_guard lock(remembered.mutex);
        if (const auto found = remembered.syllables.find(key); found != remembered.syllables.end()) {
            return found->second;
        }
    }
    // Worked out unlocked, so walks do not wait on each other's transliterations.
    std::string syllable = transliteratedSyllable(character, nameStart);
    std::lock_guard lock(remembered.mutex);
    if (remembered.syllables.size() >= kRememberedSyllables) {
        remembered.syllables.clear();
    }
    remembered.syllables.emplace(key, syllable);
    return syllable;
}

// What one character gives the pinyin: its syllable, itself (a letter or digit), or nothing.
std::string pinyinOfCharacter(UChar32 character, bool nameStart) {
    if (isHanCharacter(character)) {
        return syllableOf(character, nameStart);
    }
    if (u_isalnum(character)) {
        std::string kept;
        icu::UnicodeString(character).toUTF8String(kept);
        return kept;
    }
    return {};
}

bool containsKey(const std::string& text, const std::string& key) { return text.find(key) != std::string::npos; }

}  // namespace

std::string QVPeopleSearch::searchKey(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    return lowerCased(text.substr(begin, text.find_last_not_of(" \t") - begin + 1));
}

std::string QVPeopleSearch::lowerCased(std::string_view text) {
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

std::string QVPeopleSearch::pinyin(std::string_view text) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string result;
    for (int32_t index = 0; index < units.length(); index = units.moveIndex32(index, 1)) {
        result += pinyinOfCharacter(units.char32At(index), index == 0);
    }
    return result;
}

std::string QVPeopleSearch::initials(std::string_view text) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string result;
    for (int32_t index = 0; index < units.length(); ++index) {
        const char16_t unit = units.charAt(index);
        if (U16_IS_SURROGATE(unit)) {
            continue;  // half a character gives no pinyin
        }
        const std::string reading = pinyinOfCharacter(unit, index == 0);
        if (!reading.empty()) {
            // A syllable's first letter, or the letter or digit itself (which may take more
            // than one byte).
            result += isHanCharacter(unit) ? reading.substr(0, 1) : reading;
        }
    }
    return result;
}

bool QVPeopleSearch::matches(const Entry& entry, const std::string& key) {
    if (key.empty()) {
        return false;
    }
    if (entry.text) {
        if (containsKey(lowerCased(*entry.text), key)) {
            return true;
        }
        const std::string spelled = pinyin(*entry.text);
        if (!spelled.empty() &&
            (containsKey(lowerCased(spelled), key) || containsKey(lowerCased(initials(*entry.text)), key))) {
            return true;
        }
    }
    return entry.extra && containsKey(lowerCased(*entry.extra), key);
}

std::vector<std::size_t> QVPeopleSearch::matchingIndices(const std::vector<Entry>& entries, const std::string& key) {
    std::vector<std::size_t> found;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (matches(entries[index], key)) {
            found.push_back(index);
        }
    }
    return found;
}

}  // namespace quelto
