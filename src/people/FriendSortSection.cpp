#include "people/FriendSortSection.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "foundation/Log.h"

namespace quelto {

namespace {

constexpr int32_t kSurnameLength = 2;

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

}  // namespace

std::string friendSectionTitle(const std::optional<std::string>& name) {
    if (!name || name->empty()) {
        return "#";
    }
    // Only the first letter counts, and the longest surnames (尉迟, 万俟) are two characters:
    // their reading needs no more, and a long name costs no more than a short one.
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(*name);
    icu::UnicodeString text = whole.tempSubString(0, whole.moveIndex32(0, kSurnameLength));
    if (const icu::Transliterator* transliterator = nameTransliterator()) {
        transliterator->transliterate(text);
    }
    if (text.isEmpty()) {
        return "#";
    }
    char16_t first = text.charAt(0);
    if (first >= u'a' && first <= u'z') {
        first = static_cast<char16_t>(first - u'a' + u'A');
    }
    if (first < u'A' || first > u'Z') {
        return "#";
    }
    return std::string(1, static_cast<char>(first));
}

}  // namespace quelto
