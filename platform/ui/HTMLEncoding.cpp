/*
 * Turns a page's bytes into UTF-8 with ICU, after settling which converter to use. decode() asks
 * encodingOf() for the converter's name, strips the byte order mark and hands the rest to
 * converted(). A declared charset and a label found in a meta tag both go through
 * encodingForLabel(), so one table governs them. The tag scanner is a set of functions that share
 * one index, `at`, by reference: each moves it past what it consumed and the next resumes there.
 * Nothing is kept between calls.
 */
#include "ui/HTMLEncoding.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <utility>

#include "foundation/UTF16.h"

namespace quelto {

namespace {

constexpr const char* kUTF8 = "UTF-8";

// A mark and the converter it selects; the length of `bytes` is also what decode() strips.
struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;
};

// No mark here is the start of another, so the order of the entries does not matter.
constexpr std::array<ByteOrderMark, 3> kByteOrderMarks = {{
    {"\xEF\xBB\xBF", kUTF8},
    {"\xFE\xFF", "UTF-16BE"},
    {"\xFF\xFE", "UTF-16LE"},
}};

// The labels browsers read differently from the converter, or whose superset they read.
constexpr std::array<std::pair<std::string_view, const char*>, 40> kLabels = {{
    {"utf-8", kUTF8},
    {"utf8", kUTF8},
    {"unicode-1-1-utf-8", kUTF8},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
    {"gb18030", "GB18030"},
    {"gbk", "GB18030"},
    {"x-gbk", "GB18030"},
    {"gb2312", "GB18030"},
    {"gb_2312", "GB18030"},
    {"gb_2312-80", "GB18030"},
    {"chinese", "GB18030"},
    {"csgb2312", "GB18030"},
    {"csiso58gb231280", "GB18030"},
    {"iso-ir-58", "GB18030"},
    {"cp936", "GB18030"},
    {"ms936", "GB18030"},
    {"windows-936", "GB18030"},
    {"big5", "Big5-HKSCS"},
    {"big5-hkscs", "Big5-HKSCS"},
    {"cn-big5", "Big5-HKSCS"},
    {"csbig5", "Big5-HKSCS"},
    {"x-x-big5", "Big5-HKSCS"},
    {"windows-1252", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"latin1", "windows-1252"},
    {"l1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"ascii", "windows-1252"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"cp819", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
}};

// No label is longer; a longer one is no label.
constexpr std::size_t kMaxLabelLength = 40;

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Changes A to Z alone, whatever the C locale is, which std::tolower would depend on.
char lowerASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lowerASCII(c);
    }
    return result;
}

std::string_view trimmedLabel(std::string_view text) {
    while (!text.empty() && isScanSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isScanSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// `prefix` must be in lower case already, as only the text is lowered, and `at` must not lie past
// the end of the text, or the unsigned subtraction would wrap.
bool startsWithLowered(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerASCII(text[at + i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

const ByteOrderMark* byteOrderMarkOf(std::string_view bytes) {
    for (const ByteOrderMark& mark : kByteOrderMarks) {
        if (bytes.starts_with(mark.bytes)) {
            return &mark;
        }
    }
    return nullptr;
}

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The bytes as UTF-8; empty when no converter has the encoding. Unless `flush`, a character cut
// in two at the end is left out.
std::string converted(std::string_view bytes, const char* encoding, bool flush) {
    UErrorCode status = U_ZERO_ERROR;
    // Owned before the status is checked, so every return closes it; a failed open leaves null,
    // for which the deleter is not called.
    const std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status)) {
        return {};
    }
    std::u16string units(bytes.size() + 16, u'\0');
    const char* source = bytes.data();
    std::size_t written = 0;
    for (;;) {
        UChar* target = units.data() + written;
        // ICU returns at once when the status passed in is already a failure, so the overflow of
        // the round before must be cleared.
        status = U_ZERO_ERROR;
        // ICU advances `source` and `target`, and keeps units that did not fit inside the
        // converter, so the same converter must serve every round.
        ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source,
                       bytes.data() + bytes.size(), nullptr, flush, &status);
        // Kept as an offset because the resize below may move the buffer and leave `target`
        // dangling.
        written = static_cast<std::size_t>(target - units.data());
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        units.resize(units.size() * 2);
    }
    units.resize(written);
    return UTF16::toUTF8(units);
}

// Whether the encoding reads ASCII as ASCII, so markup reads as markup.
bool keepsASCII(const char* encoding) {
    constexpr std::string_view kSample = "<meta charset=\"x\">\t\r\n azAZ09!/;=-_'";
    // An encoding ICU does not have converts to an empty string, which differs from the sample, so
    // this also tells whether the converter exists.
    return converted(kSample, encoding, true) == kSample;
}

struct Attribute {
    std::string name;
    std::string value;
};

// The attribute of a tag at `at`, which moves past it; none at the tag's end, which `at` then
// passes.
std::optional<Attribute> nextAttribute(std::string_view bytes, std::size_t& at) {
    while (at < bytes.size() && (isScanSpace(bytes[at]) || bytes[at] == '/')) {
        ++at;
    }
    // `at` ends one past the '>' or one past the end of the bytes, so it can exceed their size;
    // callers compare with < before reading. A tag cut off by the end finishes like a closed one.
    if (at >= bytes.size() || bytes[at] == '>') {
        ++at;
        return std::nullopt;
    }
    Attribute attribute;
    // A name may start with '='.
    do {
        // Taken before any test, so each attribute uses up at least one byte and the loops that
        // call this come to an end.
        attribute.name += lowerASCII(bytes[at++]);
    } while (at < bytes.size() && !isScanSpace(bytes[at]) && bytes[at] != '/' && bytes[at] != '>' &&
             bytes[at] != '=');
    while (at < bytes.size() && isScanSpace(bytes[at])) {
        ++at;
    }
    // Without a '=' the value stays empty, and `at` already stands at whatever follows the name
    // and its spaces.
    if (at >= bytes.size() || bytes[at] != '=') {
        return attribute;
    }
    ++at;
    while (at < bytes.size() && isScanSpace(bytes[at])) {
        ++at;
    }
    if (at < bytes.size() && (bytes[at] == '"' || bytes[at] == '\'')) {
        const char quote = bytes[at++];
        // A quote left open takes the rest of the bytes as its value.
        const std::size_t end = std::min(bytes.find(quote, at), bytes.size());
        attribute.value = lowerCased(bytes.substr(at, end - at));
        at = end + 1;
        return attribute;
    }
    const std::size_t start = at;
    // A '/' does not end an unquoted value. The '>' is left for the next call, which then reports
    // the tag's end.
    while (at < bytes.size() && !isScanSpace(bytes[at]) && bytes[at] != '>') {
        ++at;
    }
    attribute.value = lowerCased(bytes.substr(start, at - start));
    return attribute;
}

// The charset a Content-Type value names ("text/html; charset=gbk").
std::optional<std::string> charsetInContent(std::string_view content) {
    // nextAttribute() has lowered the value, so a plain search finds any spelling. A match with no
    // '=' behind it is passed over: in "charset charset=gbk" the first ends at 7, the 'c' at 8 is
    // no '=', and the search from 8 finds the second, which gives "gbk".
    for (std::size_t at = content.find("charset"); at != std::string_view::npos;
         at = content.find("charset", at)) {
        at += 7;
        while (at < content.size() && isScanSpace(content[at])) {
            ++at;
        }
        if (at >= content.size() || content[at] != '=') {
            continue;
        }
        ++at;
        while (at < content.size() && isScanSpace(content[at])) {
            ++at;
        }
        if (at < content.size() && (content[at] == '"' || content[at] == '\'')) {
            const std::size_t end = content.find(content[at], at + 1);
            // An unclosed quote gives none at once; later matches are not tried.
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            return std::string(content.substr(at + 1, end - at - 1));
        }
        std::size_t end = at;
        while (end < content.size() && !isScanSpace(content[end]) && content[end] != ';') {
            ++end;
        }
        return end > at ? std::optional<std::string>(content.substr(at, end - at)) : std::nullopt;
    }
    return std::nullopt;
}

// The encoding a <meta> element whose attributes start at `at` declares, if any; `at` moves
// past the element.
std::optional<std::string> encodingOfMeta(std::string_view bytes, std::size_t& at) {
    // The first attribute of each name counts; the flags make a repeated one drop out even when
    // the first had an empty value.
    bool seenHTTPEquiv = false;
    bool seenContent = false;
    bool seenCharset = false;
    bool isContentType = false;
    std::optional<std::string> fromContent;
    std::optional<std::string> fromCharset;
    while (const std::optional<Attribute> attribute = nextAttribute(bytes, at)) {
        if (attribute->name == "http-equiv" && !std::exchange(seenHTTPEquiv, true)) {
            isContentType = attribute->value == "content-type";
        } else if (attribute->name == "content" && !std::exchange(seenContent, true)) {
            fromContent = charsetInContent(attribute->value);
        } else if (attribute->name == "charset" && !std::exchange(seenCharset, true)) {
            fromCharset = attribute->value;
        }
    }
    // Chosen once all attributes are read, since their order in the tag is free. A charset
    // attribute wins even when its label turns out unknown, and `content` counts only beside an
    // http-equiv of content-type.
    const std::optional<std::string> label = fromCharset     ? fromCharset
                                             : isContentType ? fromContent
                                                             : std::nullopt;
    std::optional<std::string> encoding =
        label ? HTMLEncoding::encodingForLabel(*label) : std::nullopt;
    // A declaration read as ASCII cannot be in UTF-16.
    if (encoding && encoding->starts_with("UTF-16")) {
        // The label "utf-16" becomes UTF-16LE in the table and UTF-8 here. A declared charset does
        // not pass this way and keeps UTF-16.
        encoding = kUTF8;
    }
    return encoding;
}

// Moves `at` past the tag or markup declaration starting there.
void skipTag(std::string_view bytes, std::size_t& at) {
    if (startsWithLowered(bytes, at, "<!--")) {
        // The search starts at the opening dashes, so an opening followed directly by '>' is
        // already a whole comment. An unclosed comment uses up the rest of the scan.
        const std::size_t end = bytes.find("-->", at + 2);
        at = end == std::string_view::npos ? bytes.size() : end + 3;
        return;
    }
    const bool element =
        at + 1 < bytes.size() &&
        (std::isalpha(static_cast<unsigned char>(bytes[at + 1])) || bytes[at + 1] == '/');
    if (!element) {
        const std::size_t end = bytes.find('>', at);
        at = end == std::string_view::npos ? bytes.size() : end + 1;
        return;
    }
    // An element's attributes are read, so a '>' inside a quoted value does not end it.
    ++at;
    while (at < bytes.size() && !isScanSpace(bytes[at]) && bytes[at] != '>') {
        ++at;
    }
    // Attributes are parsed only to move `at`; the call that finds none has also passed the '>'.
    while (nextAttribute(bytes, at)) {
    }
}

// What the first <meta> declaring a known encoding within the scanned bytes declares.
std::optional<std::string> encodingDeclaredInMeta(std::string_view bytes) {
    // Cut once here, so no search below can look past the scan limit.
    bytes = bytes.substr(0, HTMLEncoding::kMetaScanBytes);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] != '<') {
            ++at;
            continue;
        }
        // The byte after the name must end it, so a longer name that merely begins with "meta" is
        // skipped like any other element.
        if (startsWithLowered(bytes, at, "<meta") && at + 5 < bytes.size() &&
            (isScanSpace(bytes[at + 5]) || bytes[at + 5] == '/')) {
            at += 5;
            if (std::optional<std::string> encoding = encodingOfMeta(bytes, at)) {
                return encoding;
            }
            // `at` is already past the element, so a meta that declares nothing usable does not
            // stop the search.
            continue;
        }
        skipTag(bytes, at);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> HTMLEncoding::encodingForLabel(std::string_view label) {
    label = trimmedLabel(label);
    // The name reaches ICU as a C string, which an embedded NUL would cut short, so a different
    // name would be looked up.
    if (label.empty() || label.size() > kMaxLabelLength ||
        label.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string name = lowerCased(label);
    // The table comes before the converter check because its UTF-16 entries would fail
    // keepsASCII().
    for (const auto& [known, encoding] : kLabels) {
        if (name == known) {
            return std::string(encoding);
        }
    }
    // Any other encoding the converter has, as long as markup stays readable in it.
    if (keepsASCII(name.c_str())) {
        return name;
    }
    return std::nullopt;
}

std::string HTMLEncoding::encodingOf(std::string_view bytes,
                                     std::optional<std::string_view> declared) {
    if (const ByteOrderMark* mark = byteOrderMarkOf(bytes)) {
        return mark->encoding;
    }
    if (declared) {
        // A label that names nothing usable counts as absent, so the meta tags are scanned next.
        if (std::optional<std::string> encoding = encodingForLabel(*declared)) {
            return std::move(*encoding);
        }
    }
    return encodingDeclaredInMeta(bytes).value_or(kUTF8);
}

std::string HTMLEncoding::decode(std::string_view bytes, std::optional<std::string_view> declared,
                                 std::size_t limit) {
    // Must run before the mark is stripped, as encodingOf() looks for the mark itself.
    const std::string encoding = encodingOf(bytes, declared);
    if (const ByteOrderMark* mark = byteOrderMarkOf(bytes)) {
        bytes.remove_prefix(mark->bytes.size());
    }
    // The limit counts bytes after the mark. With a limit of 4, the UTF-8 bytes 'a' 'b' 'c' C3 A9
    // are cut after C3; without a flush the lone C3 is held back and the text is "abc". An uncut
    // page is flushed, so an incomplete last character is not silently lost.
    const bool cut = bytes.size() > limit;
    return converted(bytes.substr(0, limit), encoding.c_str(), !cut);
}

}  // namespace quelto
