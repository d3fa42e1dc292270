#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/URLQuery.h"

namespace quelto {
namespace {

TEST(URLQueryTest, EncodesEveryKeyAndValue) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    const Case cases[] = {
        {"plain-._~09AZaz", "plain-._~09AZaz"}, {"a b", "a%20b"},
        {"1&admin=true", "1%26admin%3Dtrue"},   {"x+y/z?#", "x%2By%2Fz%3F%23"},
        {"张三", "%E5%BC%A0%E4%B8%89"},         {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((URLQuery{{"k", c.value}}.text()), "k=" + c.encoded) << c.value;
    }
    EXPECT_EQ((URLQuery{{"a b", "1"}, {"id", std::int64_t{4294967297}}, {"n", -3}}.text()),
              "a%20b=1&id=4294967297&n=-3");
}

TEST(URLQueryTest, ParametersBecomePairsInKeyOrder) {
    const nlohmann::json parameters = {
        {"version", "2.3.0"},        {"os_type", 1}, {"on", true}, {"ids", {7, 8}},
        {"user", {{"name", "a b"}}},
    };
    EXPECT_EQ(URLQuery::fromParameters(parameters).text(),
              "ids%5B%5D=7&ids%5B%5D=8&on=1&os_type=1&user%5Bname%5D=a%20b&version=2.3.0");
    EXPECT_TRUE(URLQuery::fromParameters(nullptr).empty());
}

}  // namespace
}  // namespace quelto
