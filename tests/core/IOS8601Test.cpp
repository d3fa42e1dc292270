#include <gtest/gtest.h>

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
    void TearDown() override { TimeZone::setDeviceTimeZone("UTC"); }
};

TEST_F(IOS8601Test, ReadsOnlyTheFirstNineteenCharactersAsUTC) {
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
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view("2015-03-20T08:05:09")), kMoment);
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view("2015-03-20T08:05:10")), kMoment + seconds(1));
        // The same text is a time of day to one reader and nothing to the other.
        EXPECT_EQ(IOS8601::dateFromISO8601(std::string_view("T08:05:09")), std::nullopt);
        const auto time = IOS8601::qvDateFromISO8601(std::string_view("T08:05:09"));
        ASSERT_TRUE(time);
        EXPECT_EQ(duration_cast<seconds>(time->time_since_epoch()).count() % 86400, 8 * 3600 + 5 * 60 + 9);
    }
}

TEST_F(IOS8601Test, TimesOutsideWhatADateHoldsReadAsNone) {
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
    EXPECT_EQ(IOS8601::qvDateFromISO8601(std::string_view("23:00:00")), std::nullopt);
}

TEST_F(IOS8601Test, LocalTextsUseTheDeviceTimeZone) {
    EXPECT_EQ(IOS8601::stringFromDate(kMoment), "2015-03-20 16:05:09");
    EXPECT_EQ(IOS8601::stringWithoutSecondFromDate(kMoment), "2015-03-20 16:05");
    EXPECT_EQ(IOS8601::dateStringFromDate(kMoment), "2015-03-20");
    EXPECT_EQ(IOS8601::timeStringFromDate(kMoment), "16:05");
    EXPECT_EQ(IOS8601::toIOS8601DateString(Date{seconds{1426867200}}), "2015-03-21");  // 16:00Z

    const auto midnight = IOS8601::shortdateFromISO8601(std::string_view("2015-03-20Z"));
    ASSERT_TRUE(midnight);
    EXPECT_EQ(IOS8601::stringFromDate(*midnight), "2015-03-20 00:00:00");
}

TEST_F(IOS8601Test, SameTextReadOnTwoThreadsAtOnceGivesEqualDates) {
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
