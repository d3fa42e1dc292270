/*
 * Checks both directions of query handling. URLQuery joins keys and values into percent-encoded
 * text, from a brace list or a JSON object, and URLQueryReader takes a whole address apart and
 * hands back its decoded path and values. A reader comes out of read as an optional, which is
 * empty when the address is refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/URLQuery.h"
#include "services/URLQueryReader.h"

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
        // The inner parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ((URLQuery{{"k", c.value}}.text()), "k=" + c.encoded) << c.value;
    }
    // 4294967297 is 2^32 + 1, so an id squeezed through 32 bits would come out as 1.
    EXPECT_EQ((URLQuery{{"a b", "1"}, {"id", std::int64_t{4294967297}}, {"n", -3}}.text()),
              "a%20b=1&id=4294967297&n=-3");
}

TEST(URLQueryTest, ParametersBecomePairsInKeyOrder) {
    // The JSON object keeps its keys sorted, so ids comes first although it is listed fourth. An
    // array repeats its key with "[]" for each element, a nested object puts its key in brackets,
    // and true is written as 1.
    const nlohmann::json parameters = {
        {"version", "2.3.0"},        {"os_type", 1}, {"on", true}, {"ids", {7, 8}},
        {"user", {{"name", "a b"}}},
    };
    EXPECT_EQ(URLQuery::fromParameters(parameters).text(),
              "ids%5B%5D=7&ids%5B%5D=8&on=1&os_type=1&user%5Bname%5D=a%20b&version=2.3.0");
    EXPECT_TRUE(URLQuery::fromParameters(nullptr).empty());
}

// A scanned address's query: keys and values decoded, the first of repeated keys, nothing for a
// key without "=", and a "%" that starts no escape kept as it is.
TEST(URLQueryReaderTest, ReadsTheQueryOfAScannedAddress) {
    struct Case {
        const char* url;
        const char* key;
        std::optional<std::string> value;
    };
    // An empty string and nullopt differ: "id=" has an empty value, a bare "id" has none. In
    // "%%41" the first "%" is kept alone and reading goes on at the next character, so "%41" still
    // becomes "A".
    const Case cases[] = {
        {"https://q.example/checkin.html?id=walk-7&cid=6000000011&code=0427", "code", "0427"},
        {"https://q.example/?%E5%90%8D=%E5%BC%A0%20%E4%B8%89", "名", "张 三"},
        {"https://q.example/?id=1&id=2", "id", "1"},
        {"https://q.example/?id=&id=2", "id", ""},
        {"https://q.example/?id&x=1", "id", std::nullopt},
        {"https://q.example/?x=1&id", "id", std::nullopt},
        {"https://q.example/?id&id=3", "id", "3"},
        {"https://q.example/?a=b=c", "a", "b=c"},
        {"http://q.example/", "id", std::nullopt},
        {"https://q.example/?v=%zz", "v", "%zz"},
        {"https://q.example/?v=%4g%41", "v", "%4gA"},
        {"https://q.example/?v=100%", "v", "100%"},
        {"https://q.example/?v=%4", "v", "%4"},
        {"https://q.example/?v=%%41", "v", "%A"},
        {"https://q.example/?v=a%41", "v", "aA"},
    };
    for (const Case& c : cases) {
        const std::optional<URLQueryReader> reader = URLQueryReader::read(c.url);
        ASSERT_TRUE(reader) << c.url;
        EXPECT_EQ(reader->valueForKey(c.key), c.value) << c.url;
    }
    EXPECT_EQ(URLQueryReader::read("https://q.example/a%20b/c?x=1")->path(), "/a b/c");
}

// Only a whole http or https address with a host is read, and one longer than the limit is
// refused unread.
TEST(URLQueryReaderTest, RefusesWhatIsNoWebAddressAndAnOverlongOne) {
    for (const char* refused : {"", "q.example/checkin.html?id=1", "ftp://q.example/?id=1", "https:///?id=1",
                                "javascript:alert(1)", "file:///etc/passwd?id=1", "checkin?id=1"}) {
        EXPECT_FALSE(URLQueryReader::read(refused)) << refused;
    }
    const std::string start = "https://q.example/?id=";
    // The start is 22 characters, so the sevens fill the address to exactly kMaxURLLength. That
    // length is still read in full, and one more character is refused.
    const std::string longest = start + std::string(URLQueryReader::kMaxURLLength - start.size(), '7');
    const std::optional<URLQueryReader> read = URLQueryReader::read(longest);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->valueForKey("id")->size(), URLQueryReader::kMaxURLLength - start.size());
    EXPECT_FALSE(URLQueryReader::read(longest + "7"));
}

}  // namespace
}  // namespace quelto
