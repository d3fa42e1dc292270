#include "people/QVPeopleSearch.h"

#include <algorithm>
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

// Readings already worked out, shared by every thread: a walk meets the same characters in
// name after name, and the transliteration is slow. Bounded, since names come from outside.
constexpr std::size_t kRememberedReadings = 8192;
// Names whose texts are remembered, and the longest one remembered (a longer one is worked
// out afresh, so one odd name cannot hold much memory).
constexpr std::size_t kRememberedNames = 16384;
constexpr std::size_t kLongestRememberedName = 256;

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

// The letters of the characters' reading, upper case, a space between syllables.
std::string transliteratedReading(icu::UnicodeString characters, bool nameStart) {
    if (const icu::Transliterator* transliterator = searchTransliterator(nameStart)) {
        transliterator->transliterate(characters);
    }
    std::string reading;
    for (int32_t index = 0; index < characters.length(); ++index) {
        const char16_t unit = characters.charAt(index);
        if (unit >= u'a' && unit <= u'z') {
            reading.push_back(static_cast<char>(unit - u'a' + 'A'));
        } else if (unit >= u'A' && unit <= u'Z') {
            reading.push_back(static_cast<char>(unit));
        } else if (unit == u' ' && !reading.empty() && reading.back() != ' ') {
            reading.push_back(' ');
        }
    }
    while (!reading.empty() && reading.back() == ' ') {
        reading.pop_back();
    }
    return reading;
}

struct RememberedReadings {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::string> readings;
};

RememberedReadings& rememberedReadings() {
    static RememberedReadings remembered;
    return remembered;
}

// The remembered reading under `key`, worked out by `make` the first time.
template <class Make>
std::string rememberedReading(std::uint64_t key, Make make) {
    RememberedReadings& remembered = rememberedReadings();
    {
        std::lock_guard lock(remembered.mutex);
        if (const auto found = remembered.readings.find(key); found != remembered.readings.end()) {
            return found->second;
        }
    }
    // Worked out unlocked, so walks do not wait on each other's transliterations.
    std::string reading = make();
    std::lock_guard lock(remembered.mutex);
    if (remembered.readings.size() >= kRememberedReadings) {
        remembered.readings.clear();
    }
    remembered.readings.emplace(key, reading);
    return reading;
}

// Code points take 21 bits: one character's key keeps the name-start flag in bit 0, a pair's
// has bit 63 set and the two characters below it.
std::string syllableOf(UChar32 character, bool nameStart) {
    const std::uint64_t key = (static_cast<std::uint64_t>(character) << 1) | (nameStart ? 1 : 0);
    return rememberedReading(key, [&] { return transliteratedReading(icu::UnicodeString(character), nameStart); });
}

// The syllables of two Han characters that start a name, read together: the two-character
// surnames (万俟 Moqi, 尉迟 Yuchi) read otherwise than their characters alone.
std::vector<std::string> surnameSyllables(UChar32 first, UChar32 second) {
    const std::uint64_t key = (std::uint64_t{1} << 63) | (static_cast<std::uint64_t>(first) << 21) |
                              static_cast<std::uint64_t>(second);
    const std::string reading = rememberedReading(key, [&] {
        icu::UnicodeString pair(first);
        pair.append(second);
        return transliteratedReading(pair, true);
    });
    std::vector<std::string> syllables;
    for (std::size_t begin = 0; begin < reading.size();) {
        const std::size_t end = std::min(reading.find(' ', begin), reading.size());
        syllables.push_back(reading.substr(begin, end - begin));
        begin = end + 1;
    }
    return syllables;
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

struct CharacterReading {
    UChar32 character;
    std::string reading;  // "" when the character gives no pinyin
};

std::vector<CharacterReading> readingsOf(std::string_view text) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<CharacterReading> readings;
    for (int32_t index = 0; index < units.length(); index = units.moveIndex32(index, 1)) {
        readings.push_back({units.char32At(index), {}});
    }
    std::size_t start = 0;
    if (readings.size() >= 2 && isHanCharacter(readings[0].character) && isHanCharacter(readings[1].character)) {
        std::vector<std::string> pair = surnameSyllables(readings[0].character, readings[1].character);
        if (pair.size() == 2) {
            readings[0].reading = std::move(pair[0]);
            readings[1].reading = std::move(pair[1]);
            start = 2;
        }
    }
    for (std::size_t index = start; index < readings.size(); ++index) {
        readings[index].reading = pinyinOfCharacter(readings[index].character, index == 0);
    }
    return readings;
}

std::string pinyinOfReadings(const std::vector<CharacterReading>& readings) {
    std::string result;
    for (const CharacterReading& character : readings) {
        result += character.reading;
    }
    return result;
}

// One UTF-16 unit at a time: a character outside the basic plane is two halves, and half a
// character gives no pinyin.
std::string initialsOfReadings(const std::vector<CharacterReading>& readings) {
    std::string result;
    for (const CharacterReading& character : readings) {
        if (character.reading.empty() || U_IS_SUPPLEMENTARY(character.character)) {
            continue;
        }
        // A syllable's first letter, or the letter or digit itself (which may take more than
        // one byte).
        result += isHanCharacter(character.character) ? character.reading.substr(0, 1) : character.reading;
    }
    return result;
}

std::shared_ptr<const QVPeopleSearch::Texts> workOutTexts(std::string_view name) {
    const std::vector<CharacterReading> readings = readingsOf(name);
    return std::make_shared<const QVPeopleSearch::Texts>(
        QVPeopleSearch::Texts{QVPeopleSearch::lowerCased(name), QVPeopleSearch::lowerCased(pinyinOfReadings(readings)),
                              QVPeopleSearch::lowerCased(initialsOfReadings(readings))});
}

struct RememberedNames {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const QVPeopleSearch::Texts>> texts;
};

RememberedNames& rememberedNames() {
    static RememberedNames remembered;
    return remembered;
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

std::string QVPeopleSearch::pinyin(std::string_view text) { return pinyinOfReadings(readingsOf(text)); }

std::string QVPeopleSearch::initials(std::string_view text) { return initialsOfReadings(readingsOf(text)); }

std::shared_ptr<const QVPeopleSearch::Texts> QVPeopleSearch::textsOf(std::string_view name) {
    if (name.size() > kLongestRememberedName) {
        return workOutTexts(name);
    }
    RememberedNames& remembered = rememberedNames();
    std::string key(name);
    {
        std::lock_guard lock(remembered.mutex);
        if (const auto found = remembered.texts.find(key); found != remembered.texts.end()) {
            return found->second;
        }
    }
    std::shared_ptr<const Texts> texts = workOutTexts(name);
    std::lock_guard lock(remembered.mutex);
    if (remembered.texts.size() >= kRememberedNames) {
        remembered.texts.clear();
    }
    remembered.texts.emplace(std::move(key), texts);
    return texts;
}

void QVPeopleSearch::forgetRememberedNames() {
    RememberedNames& remembered = rememberedNames();
    std::lock_guard lock(remembered.mutex);
    remembered.texts.clear();
}

QVPeopleSearch::Prepared QVPeopleSearch::prepare(const Entry& entry) {
    Prepared prepared;
    if (entry.text) {
        prepared.texts = textsOf(*entry.text);
    }
    if (entry.extra) {
        prepared.extra = lowerCased(*entry.extra);
    }
    return prepared;
}

bool QVPeopleSearch::matches(const Prepared& entry, const std::string& key) {
    if (key.empty()) {
        return false;
    }
    if (const Texts* texts = entry.texts.get()) {
        if (containsKey(texts->text, key)) {
            return true;
        }
        if (!texts->pinyin.empty() && (containsKey(texts->pinyin, key) || containsKey(texts->initials, key))) {
            return true;
        }
    }
    return entry.extra && containsKey(*entry.extra, key);
}

std::vector<std::size_t> QVPeopleSearch::matchingIndices(const std::vector<Prepared>& entries,
                                                         const std::string& key) {
    std::vector<std::size_t> found;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (matches(entries[index], key)) {
            found.push_back(index);
        }
    }
    return found;
}

}  // namespace quelto
