/*
 * Checks the conversions between dates and the texts used on the wire and on screen. Wire times
 * are read and written as UTC, while the on-screen texts follow the device time zone, which the
 * fixture sets to Shanghai, eight hours ahead. Fixed examples cover the accepted forms and the
 * limits, and a sweep over several centuries compares the results with ICU set to the same
 * pattern. Other tests change the zone midway or read from two threads.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>
#include <thread>

#include "core/IOS8601.h"
#include "foundation/TimeZone.h"

namespace quelto {
namespace {

using namespace std::chrono;

// 2015-03-20T08:05:09Z
const Date kMoment{seconds{1426838709}};

class IOS8601Test : public ::testing::Test {
protected:
    void SetUp() override { TimeZone::setDeviceTimeZone("Asia/Shanghai"); }
    // The zone is a static setting that outlasts the test, so it is put back for whatever runs
    // next.
    void TearDown() override { TimeZone::setDeviceTimeZone("UTC"); }
};

TEST_F(IOS8601Test, ReadsOnlyTheFirstNineteenCharactersAsUTC) {
    // What follows the nineteenth character is ignored, even an offset:
    // "2015-03-20T08:05:09+08:00" reads as 08:05:09 UTC and not as 00:05:09. A space in place of
    // the T gives no date.
    struct Case {
        const char* text;
        std::optional<Date> expected;
    } cases[] = {
        {"2015-03-20T08:05:09", kMoment},
        {"2015-03-20T08:05:09Z", kMoment},
        {"2015-03-20T08:05:09.123456Z", kMoment},
        {"2015-03-20T08:05:09+08:00", kMoment},
        {"2015-03-20", std::nullopt},
        {"2015-03-20 08:05:09", std::nullopt},
        {"", std::nullopt},
        {"yesterday at noon, roughly", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(IOS8601::dateFromISO8601(std::nullopt), std::nullopt);
}

TEST_F(IOS8601Test, ReadingATextAgainGivesTheSameDateAndEachReaderKeepsItsOwnRule) {
    // The second round asks for texts already read once, so an answer kept from the first, a
    // "none" included, must not reach the other reader.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view("2015-03-20T08:05:09")), kMoment);
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view("2015-03-20T08:05:10")), kMoment + seconds(1));
        // The same text is a time of day to one reader and nothing to the other.
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view("T08:05:09")), std::nullopt);
        const auto time = IOS8601::qvDateFromISO8601(std::string_view("T08:05:09"));
        ASSERT_TRUE(time);
        // The remainder by the 86400 seconds of a day strips the date, which the text does not
        // give, and leaves 29109 seconds.
        EXPECT_EQ(duration_cast<seconds>(time->time_since_epoch()).count() % 86400, 8 * 3600 + 5 * 60 + 9);
    }
}

// ICU's strict UTC reader and writer of the wire texts, as the reference.
class ICUWireTimes {
public:
    ICUWireTimes() {
        UErrorCode status = U_ZERO_ERROR;
        reader_ = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString(u"yyyy-MM-dd'T'HH:mm:ss"), icu::Locale("en_US_POSIX"), status);
        writer_ = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"), icu::Locale("en_US_POSIX"), status);
        // One check covers both constructors, because ICU functions do nothing once the status
        // they are given holds a failure.
        EXPECT_TRUE(U_SUCCESS(status));
        for (icu::SimpleDateFormat* format : {reader_.get(), writer_.get()}) {
            // A lenient format would roll 2015-02-29 over to March 1 instead of refusing it.
            format->setLenient(false);
            // The format takes ownership of the zone, so each one needs an object of its own.
            format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        }
    }

    std::optional<Date> read(const std::string& text) const {
        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        icu::ParsePosition position(0);
        const UDate parsed = reader_->parse(unicode, position);
        // Stopping early is no error to ICU, so the position must also have reached the end of the
        // text.
        if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) {
            return std::nullopt;
        }
        return dateSinceEpoch(duration<double, std::milli>(parsed));
    }

    std::string write(Date date) const {
        icu::UnicodeString text;
        // The cast to milliseconds cuts toward zero, so a moment 0.4 ms before 1970 is written as
        // 1970-01-01T00:00:00Z.
        writer_->format(
            static_cast<UDate>(duration_cast<milliseconds>(date.time_since_epoch()).count()), text);
        std::string utf8;
        return text.toUTF8String(utf8);
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> reader_;
    std::unique_ptr<icu::SimpleDateFormat> writer_;
};

TEST_F(IOS8601Test, WireTimesReadAndWriteAsICUsStrictRulesDo) {
    const ICUWireTimes icu;
    // February 29 is wrong in 2015 and in 2100, which is divisible by 100 but not by 400, and
    // right in 2000 and 2016. Others go wrong in their characters: a full-width 2, a letter O for
    // a zero, a plus sign in the year, or a missing leading zero.
    const char* texts[] = {
        "2015-03-20T08:05:09", "1900-01-01T00:00:00", "2199-12-31T23:59:59",  "1899-12-31T23:59:59",
        "2200-01-01T00:00:00", "1969-12-31T23:59:59", "2016-02-29T12:00:00",  "2015-02-29T12:00:00",
        "2000-02-29T00:00:00", "2100-02-29T00:00:00", "2015-04-31T00:00:00",  "2015-00-10T00:00:00",
        "2015-13-10T00:00:00", "2015-03-00T00:00:00", "2015-03-20T24:00:00",  "2015-03-20T23:60:00",
        "2015-03-20T23:59:60", "2015-3-20T08:05:09",  "2015-03-20T8:05:09",   "+015-03-20T08:05:09",
        "2015-03-20 08:05:09", "2015/03/20T08:05:09", "２015-03-20T08:05:09", "2015-03-2OT08:05:09",
    };
    for (const std::string text : texts) {
        // The reader takes the first 19 bytes.
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view(text)), icu.read(text.substr(0, 19)))
            << text;
    }
    // Days from 1887 to 2257, inside the years written without ICU and beyond them, at times
    // of day with parts of a millisecond, before 1970 too.
    for (long long step = -30000; step <= 105000; step += 13) {
        // The factors make the time of day and the fraction change from step to step. The
        // remainders take the sign of step: -30000 gives 56400 s and 37.01 ms before the start of
        // its day.
        const Date moment{seconds{step * 86400 + step * 7919 % 86400} +
                          nanoseconds{step * 1234567 % 1000000000}};
        const std::string written = IOS8601::toIOS8601String(moment);
        ASSERT_EQ(written, icu.write(moment)) << step;
        // Compared with ICU's reading and not with moment, because the text has lost the fraction
        // of a second.
        ASSERT_EQ(IOS8601::dateFromISO8601(std::string_view(written)),
                  icu.read(written.substr(0, 19)))
            << written;
    }
}

TEST_F(IOS8601Test, LocalTextsFollowTheDeviceTimeZoneWhenItChanges) {
    // This is 08:12:09 UTC: 16:12 in Shanghai, and 04:12 in New York, which is four hours behind
    // in late March.
    const Date moment = kMoment + minutes(7);
    // An owner's own texts, as few as a post keeps.
    IOS8601::LocalTexts kept(2);
    // The second round starts after the zone has gone back to Shanghai, so a text kept for New
    // York must not turn up again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(moment), "2015-03-20 16:12");
        EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(moment, kept), "2015-03-20 16:12");
        EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(moment + minutes(1), kept), "2015-03-20 16:13");
        EXPECT_EQ(IOS8601::timeStringFromDate(moment), "16:12");
        TimeZone::setDeviceTimeZone("America/New_York");
        EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(moment), "2015-03-20 04:12");
        EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(moment, kept), "2015-03-20 04:12");
        EXPECT_EQ(IOS8601::timeStringFromDate(moment), "04:12");
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
    }
    // Each round asks for three different texts through kept, so its limit of 2 is put to the
    // test.
    EXPECT_LE(kept.size(), 2u);
}

TEST_F(IOS8601Test, TimesOutsideWhatADateHoldsReadAsNone) {
    // The limits agree with a 64-bit count of nanoseconds from 1970, which runs from September
    // 1677 to April 2262.
    struct Case {
        const char* text;
        bool reads;
    } cases[] = {
        {"0001-01-01T00:00:00", false},  // a common "no time" sentinel
        {"1677-01-01T00:00:00", false},
        {"1678-01-01T00:00:00", true},
        {"2261-12-31T23:59:59", true},
        {"2263-01-01T00:00:00", false},
        {"9999-12-31T23:59:59", false},
    };
    for (const Case& c : cases) {
        const std::optional<Date> read = IOS8601::dateFromISO8601(std::string_view(c.text));
        EXPECT_EQ(read.has_value(), c.reads) << c.text;
        if (read) {
            // Writing the date back would expose a count that had wrapped round to another year.
            EXPECT_EQ(IOS8601::toIOS8601String(*read), std::string(c.text) + "Z");
        }
    }
    EXPECT_EQ(IOS8601::shortdateFromISO8601(std::string_view("0001-01-01")), std::nullopt);
}

TEST_F(IOS8601Test, WritesUTCWithZAndRoundTrips) {
    EXPECT_EQ(IOS8601::toIOS8601String(kMoment), "2015-03-20T08:05:09Z");
    const auto read = IOS8601::dateFromISO8601(std::string_view("2015-03-20T08:05:09"));
    ASSERT_TRUE(read);
    EXPECT_EQ(IOS8601::toIOS8601String(*read), "2015-03-20T08:05:09Z");
}

TEST_F(IOS8601Test, TimeOfDayReadsItsFirstNineCharactersAsUTC) {
    const auto time = IOS8601::qvDateFromISO8601(std::string_view("T23:00:00Z"));
    ASSERT_TRUE(time);
    EXPECT_EQ(duration_cast<seconds>(time->time_since_epoch()).count() % 86400, 23 * 3600);
    // The leading T belongs to the format; the same time without it is refused.
    EXPECT_EQ(IOS8601::qvDateFromISO8601(std::string_view("23:00:00")), std::nullopt);
}

TEST_F(IOS8601Test, LocalTextsUseTheDeviceTimeZone) {
    EXPECT_EQ(IOS8601::stringFromDate(kMoment), "2015-03-20 16:05:09");
    EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(kMoment), "2015-03-20 16:05");
    EXPECT_EQ(IOS8601::dateStringFromDate(kMoment), "2015-03-20");
    EXPECT_EQ(IOS8601::timeStringFromDate(kMoment), "16:05");
    // 16:00 UTC is midnight in Shanghai, so the local date is already the 21st.
    EXPECT_EQ(IOS8601::toIOS8601DateString(Date{seconds{1426867200}}), "2015-03-21");  // 16:00Z

    const auto midnight = IOS8601::shortdateFromISO8601(std::string_view("2015-03-20Z"));
    ASSERT_TRUE(midnight);
    // A short date reads as midnight in the device's zone in spite of its Z. Taken as UTC it would
    // print here as 08:00:00.
    EXPECT_EQ(IOS8601::stringFromDate(*midnight), "2015-03-20 00:00:00");
}

TEST_F(IOS8601Test, SameTextReadOnTwoThreadsAtOnceGivesEqualDates) {
    // One row for each thread, so the two never write to the same element, and the rows are read
    // after both joins.
    std::optional<Date> results[2][200];
    auto readMany = [&](int thread) {
        for (auto& result : results[thread]) {
            result = IOS8601::dateFromISO8601(std::string_view("2015-03-20T08:05:09Z"));
        }
    };
    std::thread first(readMany, 0);
    std::thread second(readMany, 1);
    first.join();
    second.join();
    for (const auto& row : results) {
        for (const auto& result : row) {
            EXPECT_EQ(result, kMoment);
        }
    }
}

}  // namespace
}  // namespace quelto
