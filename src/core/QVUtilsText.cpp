// QVUtils: text measuring and limits, number checks, digests and display times.
#include <openssl/evp.h>
#include <unicode/uregex.h>

#include <array>
#include <cmath>
#include <fstream>

#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/AppendNumber.h"
#include "foundation/NSCalendar.h"
#include "foundation/UTF16.h"
#include "services/UIApplication.h"
#include "ui/NSStringDrawing.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UITextField.h"
#include "ui/UITextInputMode.h"

namespace quelto {

namespace {

// Whether the whole of `text` matches `pattern` (ICU syntax, where \d is any decimal digit).
bool matchesWhole(const std::string& text, const char16_t* pattern) {
    // ICU calls do nothing once the status they are handed holds a failure, so this one variable
    // carries an error from opening the pattern through to the match.
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex =
        uregex_open(reinterpret_cast<const UChar*>(pattern), -1, 0, nullptr, &status);
    // The regex only points into this buffer, since uregex_setText makes no copy, so `units` has
    // to live until the match is done.
    const std::u16string units = UTF16::fromUTF8(text);
    uregex_setText(regex, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &status);
    // Any ICU failure, such as a pattern that does not compile, counts as no match.
    const bool matches = U_SUCCESS(status) && uregex_matches(regex, 0, &status) && U_SUCCESS(status);
    uregex_close(regex);
    return matches;
}

// Every 3 bytes, or part of 3, become 4 characters: a 16-byte MD5 gives 4 * ((16 + 2) / 3) = 24.
// EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
std::string base64(const unsigned char* bytes, std::size_t length) {
    std::string text(4 * ((length + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(length));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// `feed` supplies the bytes between init and final, so text and files share one digest path. A
// failure gives an empty string; `ok` lets a caller tell it apart without looking at the text.
std::string md5Base64(const std::function<bool(EVP_MD_CTX*)>& feed, bool* ok = nullptr) {
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The chain stops at the first step that fails, so `feed` never sees a null or uninitialised
    // context.
    const bool done = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1 && feed(context.get()) &&
                      EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
    if (ok) {
        *ok = done;
    }
    return done ? base64(digest.data(), length) : std::string();
}

// Cuts the field's text to `maxLength` once it is longer. Text still being composed must not be
// cut, so a zh-Hans composition is left alone, and other input methods get room for their marked
// text.
void limit(std::int32_t maxLength, UITextField* field, bool removeSpaces) {
    if (!field || maxLength < 0) {
        return;  // a negative limit, compared without sign, is never reached
    }
    const std::string text = removeSpaces ? QVUtils::trimmed(field->text()) : field->text();
    const auto modes = UITextInputMode::activeInputModes();
    const bool pinyin = !modes.empty() && modes.front().primaryLanguage() == "zh-Hans";
    const auto& marked = field->markedTextRange();
    if (pinyin && marked) {
        return;  // a composition is still being typed
    }
    // With a limit of 10 and 3 marked units outside zh-Hans, 13 are allowed; without marked text
    // the limit stays 10.
    const std::size_t allowed = static_cast<std::size_t>(maxLength) + (pinyin || !marked ? 0 : marked->length);
    if (UTF16::length(text) > allowed) {
        field->setText(UTF16::prefix(text, allowed));
    }
}

// Appends at least two digits, as "%02d" writes a number; every feed row shows a time, so no
// printf and no strings in between.
void appendTwoDigits(std::string& text, int number) {
    // 7 becomes "07" and 12 stays "12"; a negative number gets no zero, which would otherwise land
    // before its minus sign.
    if (number >= 0 && number < 10) {
        text += '0';
    }
    appendNumber(text, number);
}

void appendClock(std::string& text, const NSDateComponents& when) {
    appendTwoDigits(text, when.hour);
    text += ':';
    appendTwoDigits(text, when.minute);
}

void appendMonthDay(std::string& text, const NSDateComponents& when) {
    appendTwoDigits(text, when.month);
    text += '-';
    appendTwoDigits(text, when.day);
}

// The text's size within `maxSize`, raised to whole points; its layout looked for in `kept`
// too when there is one.
CGSize fittedTextSize(const std::string& text, const UIFont& font, CGSize maxSize,
                      TextLayoutMemo* kept) {
    // Empty text takes no room at all, and is answered without asking for a layout.
    if (text.empty()) {
        return CGSize{};
    }
    const NSStringDrawing::Layout layout{NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
                                         NSLineBreakMode::ByWordWrapping, 0};
    const CGSize size =
        kept ? NSStringDrawing::boundingRectWithSize(text, maxSize, font, layout, *kept).size
             : NSStringDrawing::boundingRectWithSize(text, maxSize, font, layout).size;
    // Raised so that a label given this size does not clip its text: 20.2 becomes 21. Narrowing to
    // float first drops an excess too small for a float, so 20.000000001 stays 20 instead of
    // gaining a point.
    return CGSizeMake(std::ceil(static_cast<float>(size.width)), std::ceil(static_cast<float>(size.height)));
}

}  // namespace

CGSize QVUtils::computeTextSize(const std::string& text, const UIFont& font, CGSize maxSize) {
    return fittedTextSize(text, font, maxSize, nullptr);
}

CGSize QVUtils::computeTextSize(const std::string& text, const UIFont& font, CGSize maxSize,
                                TextLayoutMemo& kept) {
    return fittedTextSize(text, font, maxSize, &kept);
}

void QVUtils::limitTextField(std::int32_t maxLength, UITextField* field) { limit(maxLength, field, false); }

void QVUtils::limitTextFieldRemoveSpaces(std::int32_t maxLength, UITextField* field) { limit(maxLength, field, true); }

// One UTF-16 unit from U+4E00 to U+9FFF is enough, so mixed text counts too. Characters written as
// surrogate pairs lie outside that range and are not found.
bool QVUtils::IsChinese(const std::string& text) {
    for (const char16_t unit : UTF16::fromUTF8(text)) {
        if (unit >= 0x4E00 && unit <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

// A 1 followed by exactly ten digits, with no spaces, dashes or country prefix.
bool QVUtils::isMobileNumber(const std::string& text) { return matchesWhole(text, u"^1\\d{10}$"); }

// One matching pattern is enough. The last takes any run of 7 to 20 digits, so "1234567" passes
// without a mobile prefix.
bool QVUtils::isPhoneNumber(const std::string& text) {
    static const char16_t* const kPatterns[] = {
        u"^1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}$",
        u"^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}$",
        u"^1(3[0-2]|5[256]|8[56])\\d{8}$",
        u"^1((33|53|8[09])[0-9]|349)\\d{7}$",
        u"^\\d{7,20}$",
    };
    for (const char16_t* pattern : kPatterns) {
        if (matchesWhole(text, pattern)) {
            return true;
        }
    }
    return false;
}

// The digest is returned as base64, not as the usual hex, so it must be compared with values in
// the same form.
std::string QVUtils::stringMD5(const std::string& text) {
    return md5Base64([&](EVP_MD_CTX* context) { return EVP_DigestUpdate(context, text.data(), text.size()) == 1; });
}

std::optional<std::string> QVUtils::fileMD5(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out
    // separately.
    if (!in || std::filesystem::is_directory(path)) {
        return std::nullopt;
    }
    bool ok = false;
    std::string digest = md5Base64(
        [&](EVP_MD_CTX* context) {
            std::array<char, 64 * 1024> chunk{};
            // The last read usually comes up short and fails, yet its bytes still count, hence the
            // gcount test: 70,000 bytes arrive as 65,536 and then 4,464.
            while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
                if (EVP_DigestUpdate(context, chunk.data(), static_cast<std::size_t>(in.gcount())) != 1) {
                    return false;
                }
            }
            // Reaching the end of the file is the normal way out; a real read error makes the
            // digest fail rather than cover only part of the file.
            return !in.bad();
        },
        &ok);
    return ok ? std::optional<std::string>(std::move(digest)) : std::nullopt;
}

// Shows as little as is needed. With today 2015-03-20, that day gives "08:00", the day before
// "03-19 08:00", and 2014 or a later day such as 2015-03-21 the full "2015-03-21 08:00".
std::string QVUtils::getDateString(Date date) {
    const NSDateComponents when = NSCalendar::components(date);
    const NSDateComponents now = NSCalendar::components(AppContext::current().clock().now());
    const bool today = when.year == now.year && when.month == now.month && when.day == now.day;
    const bool earlierThisYear =
        when.year == now.year && (when.month < now.month || (when.month == now.month && when.day < now.day));
    std::string text;
    text.reserve(sizeof "2015-03-20 08:00");
    if (!today) {
        if (!earlierThisYear) {
            appendNumber(text, when.year);
            text += '-';
        }
        appendMonthDay(text, when);
        text += ' ';
    }
    appendClock(text, when);
    return text;
}

std::string QVUtils::clockText(const NSDateComponents& when) {
    std::string text;
    appendClock(text, when);
    return text;
}

std::string QVUtils::monthDayText(const NSDateComponents& when) {
    std::string text;
    appendMonthDay(text, when);
    return text;
}

// Takes milliseconds and rounds a started second up before splitting: 61,001 becomes 62 seconds
// and reads 1'2", while 59,001 becomes 60 and reads 1'0". Below a minute only the seconds are
// written.
std::string QVUtils::changeSecondsToMinute(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds / 1000 + (milliseconds % 1000 != 0 ? 1 : 0);
    const std::int64_t minutes = seconds / 60;
    std::string text = minutes >= 1 ? std::to_string(minutes) + "'" : std::string();
    return text + std::to_string(seconds % 60) + "\"";
}

CGSize QVUtils::screenSize() {
    CGSize size = UIScreen::mainScreen().bounds().size;
    const UIInterfaceOrientation orientation = UIApplication::sharedApplication().statusBarOrientation();
    const bool landscape =
        orientation == UIInterfaceOrientation::LandscapeLeft || orientation == UIInterfaceOrientation::LandscapeRight;
    // Both conditions are needed: newer Foundation versions and portrait screens keep the bounds
    // as reported.
    if (UIDevice::currentDevice().foundationVersionNumber() <= 1047.25 && landscape) {
        std::swap(size.width, size.height);
    }
    return size;
}

bool QVUtils::isWebAddress(const std::string& text) {
    return matchesWhole(text, u"^(?i:https?)://[^/?#\\s]+([/?#]\\S*)?$");
}

std::optional<std::string> QVUtils::telephoneURL(const std::string& number) {
    std::string dialled;
    bool hasDigit = false;
    for (const char character : number) {
        const bool digit = character >= '0' && character <= '9';
        hasDigit = hasDigit || digit;
        if (digit || character == '+' || character == '*' || character == '#') {
            dialled += character;
        }
    }
    return hasDigit ? std::optional<std::string>("tel://" + dialled) : std::nullopt;
}

std::string QVUtils::trimmed(const std::string& text, std::string_view characters) {
    const std::size_t begin = text.find_first_not_of(characters);
    // Text made up only of `characters`, or empty, ends here; the length below needs a character
    // to keep.
    if (begin == std::string::npos) {
        return {};
    }
    // With spaces trimmed from "  ab ", begin is 2 and the last kept index 3, so the length is 3 -
    // 2 + 1 = 2.
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

std::string QVUtils::trimmedWhiteSpace(const std::string& text) { return UTF16::trimmedWhiteSpace(text); }

}  // namespace quelto
