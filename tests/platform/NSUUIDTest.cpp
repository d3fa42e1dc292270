#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "foundation/NSUUID.h"

namespace quelto {
namespace {

TEST(NSUUIDTest, NewUUIDsAreUpperCaseVersion4AndDistinct) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = NSUUID().UUIDString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(NSUUIDTest, ReadsOnlyTheTextForm) {
    const NSUUID uuid;
    const std::string text = uuid.UUIDString();
    EXPECT_EQ(NSUUID::fromString(text), uuid);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(NSUUID::fromString(lower), uuid);
    for (const std::string& bad : {std::string(""), text.substr(1), text + "0", "../" + text.substr(3),
                                  std::string(text).replace(8, 1, "0"), std::string(text).replace(0, 1, "G")}) {
        EXPECT_EQ(NSUUID::fromString(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace quelto
