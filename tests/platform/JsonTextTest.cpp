#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/UserDefaults.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

std::string nested(std::size_t depth, const char* open, const char* close, const char* inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// Text that is not UTF-8: a lone continuation byte and a cut-off three-byte sequence.
const std::string kBrokenText = "a\x80z\xE6\x98";

TEST(JsonTextTest, RefusesNestingPastTheLimitBeforeBuildingIt) {
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    } cases[] = {
        {"arrays at the limit", nested(kMaxJsonDepth, "[", "]"), true},
        {"arrays one past", nested(kMaxJsonDepth + 1, "[", "]"), false},
        {"objects at the limit", nested(kMaxJsonDepth, R"({"p":)", "}"), true},
        {"objects one past", nested(kMaxJsonDepth + 1, R"({"p":)", "}"), false},
        {"mixed, far past", nested(100000, R"([{"p":)", "}]"), false},
        {"unclosed, far past", std::string(1000000, '['), false},
        {"brackets inside text do not count", "[\"" + std::string(10000, '[') + "\"]", true},
        {"a closing bracket in a string at every level, one past", nested(kMaxJsonDepth + 1, R"(["]",)", "]"), false},
        {"an escaped quote before a bracket in a string, at the limit", nested(kMaxJsonDepth, R"(["\"[",)", "]"),
         true},
        {"an escaped quote before a closing bracket, one past", nested(kMaxJsonDepth + 1, R"(["\"]",)", "]"), false},
        {"an escaped backslash ends its string, one past", nested(kMaxJsonDepth + 1, R"(["\\",)", "]"), false},
        {"brackets in Chinese text and escapes, at the limit", nested(kMaxJsonDepth, R"({"括[号\u005b":)", "}"), true},
        {"closes before it opens", "]" + nested(2, "[", "]"), false},
        {"past the limit only in a later member",
         "[" + nested(2, "[", "]") + "," + nested(kMaxJsonDepth, "[", "]") + "]", false},
        {"not JSON", "{\"a\": ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!parseJsonText(c.text).is_discarded(), c.reads) << c.what;
    }
    EXPECT_EQ(parseJsonText(R"({"a": [1, {"b": null}]})"), nlohmann::json::parse(R"({"a": [1, {"b": null}]})"));
}

// The count before the parse refuses nothing the parser reads (within the depth limit), NULs
// and stray brackets included.
TEST(JsonTextTest, TheDepthCountAcceptsWhatTheParserAccepts) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "[1]\0]"s,        "[1]\0"s,           "[1\0]"s,        "\0"s,
        "[[]]\0}}}{{{"s,  "{\"a\":\"\0]\"}"s, "[\"]\0\"]"s,   "[\"\\\"]\"]"s,
        "[1]]"s,           "]"s,                "[1] ]"s,        "{\"a\":[1,{}]}\0\"]"s,
        "\"a\0\" ]"s,     nested(kMaxJsonDepth, "[", "]") + "\0]"s,
    };
    for (const std::string& text : texts) {
        const bool parserReads = nlohmann::json::accept(text);
        EXPECT_EQ(!parseJsonText(text).is_discarded(), parserReads) << nlohmann::json(text).dump();
    }
    EXPECT_EQ(parseJsonText("[1]\0]"s), nlohmann::json::array({1}));
}

// A long list with brackets and escaped quotes in its texts reads as a plain parse reads it
// (how long it takes is the JSON benchmark's: scripts/bench).
TEST(JsonTextTest, ReadsALongListAsAPlainParse) {
    constexpr std::size_t kItems = 5000;
    std::string text = "[";
    for (std::size_t i = 0; i < kItems; ++i) {
        text += R"({"id":)" + std::to_string(i) + R"(,"text":"[帖子] \"引号\""},)";
    }
    text.back() = ']';
    const nlohmann::json read = parseJsonText(text);
    ASSERT_EQ(read.size(), kItems);
    EXPECT_EQ(read, nlohmann::json::parse(text));
}

// A stored row's string, read without building its array, is what a plain parse reads: every
// escape, text that is not UTF-8, control characters, and shapes other than one string.
TEST(JsonTextTest, TheFirstStringOfAnArrayIsWhatAPlainParseReads) {
    using namespace std::string_literals;
    const std::string record = jsonText({{"text", "引号\"、斜杠\\ / 换行\n\t"}, {"id", 7}});
    const std::string texts[] = {
        jsonText(nlohmann::json::array({record})),
        jsonText(nlohmann::json::array({"今天的活动很好玩"})),
        R"([""])",
        R"(["\"\\\/\b\f\n\r\t"])",
        R"(["\u5c0f\u660e \ud83d\ude00"])",
        R"(["\ud83d"])",
        R"(["\x"])",
        "[\"a\tb\"]",
        "[\"a\x01b\"]",
        "[\"" + kBrokenText + "\"]",
        "[\"\xED\xA0\x80\"]"s,
        R"(["a","b"])",
        R"(["a\"])",
        R"(["a"]x)",
        R"(["a"] )",
        R"( ["a"])",
        R"([1,"a"])",
        R"(["a",1])",
        R"([])",
        R"("a")",
        R"({"a":"b"})",
        "",
        "[\"a\0b\"]"s,
    };
    for (std::size_t at = 0; at < std::size(texts); ++at) {
        const nlohmann::json plain = nlohmann::json::parse(texts[at], nullptr, false);
        const bool holdsString = plain.is_array() && !plain.empty() && plain.front().is_string();
        const std::optional<std::string> read = firstStringOfArray(texts[at]);
        ASSERT_EQ(read.has_value(), holdsString) << "text " << at;
        if (read) {
            EXPECT_EQ(*read, plain.front().get<std::string>()) << "text " << at;
        }
    }
}

// An object's string members, read without building it where it holds plain strings only, are
// what the full parse reads: every escape, text that is not UTF-8, a key written twice, members of
// other values, and text that is no object.
TEST(JsonTextTest, AnObjectsStringMembersAreWhatTheFullParseReads) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "{\n  \"GLOBAL_OK\": \"确定\",\n  \"GLOBAL_ALERT\": \"提示\"\n}\n",
        R"({})",
        R"( { } )",
        R"({"a":"b","a":"c"})",
        R"({"q":"\"\\\/\b\f\n\r\t"})",
        R"({"u":"\u5c0f\u660e \ud83d\ude00"})",
        R"({"x":"\x"})",
        "{\"t\":\"a\tb\"}",
        "{\"b\":\"" + kBrokenText + "\"}",
        R"({"n":1,"s":"kept","o":{"s":"inner"},"l":["s"]})",
        R"({"a":"b",})",
        R"({"a":"b"}x)",
        R"({"a" "b"})",
        R"({"a":"b")",
        "{\"a\":\"b\"}\0x"s,
        R"(["a"])",
        R"("a")",
        "",
        nested(kMaxJsonDepth + 1, R"({"p":)", "}", R"("s")"),
    };
    for (std::size_t at = 0; at < std::size(texts); ++at) {
        const nlohmann::json plain = parseJsonText(texts[at]);
        const auto read = stringMembersOfObject(texts[at]);
        ASSERT_EQ(read.has_value(), plain.is_object()) << "text " << at;
        if (!read) {
            continue;
        }
        std::map<std::string, std::string> members;
        for (const auto& [key, value] : *read) {
            members.insert_or_assign(key, value);
        }
        std::map<std::string, std::string> expected;
        for (const auto& [key, value] : plain.items()) {
            if (value.is_string()) {
                expected.emplace(key, value.get<std::string>());
            }
        }
        EXPECT_EQ(members, expected) << "text " << at;
    }
}

TEST(JsonTextTest, WritesTextThatIsNotUTF8WithReplacementCharacters) {
    const nlohmann::json value = {{"name", kBrokenText}, {kBrokenText, {kBrokenText}}};
    for (int indent : {-1, 2}) {
        const nlohmann::json back = nlohmann::json::parse(jsonText(value, indent));
        EXPECT_EQ(back["name"], "a\uFFFDz\uFFFD") << indent;
        EXPECT_EQ(back["a\uFFFDz\uFFFD"][0], "a\uFFFDz\uFFFD") << indent;
    }
    EXPECT_EQ(jsonText({{"k", "小明"}}), R"({"k":"小明"})");
}

TEST(JsonTextTest, PreferencesSurviveBrokenTextAndDeepFiles) {
    testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    {
        UserDefaults defaults(file);
        defaults.setString("nickname", kBrokenText);
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(UserDefaults(file).stringForKey("nickname"), "a\uFFFDz\uFFFD");

    // A value nested far past the limit: refused as a whole, and every start goes on empty.
    ASSERT_TRUE(FileManager::writeAtomically(
        file, R"({"kept": "x", "deep": )" + nested(200000, "[", "]") + "}"));
    UserDefaults deep(file);
    EXPECT_EQ(deep.stringForKey("kept"), std::nullopt);
    EXPECT_TRUE(deep.objectForKey("deep").is_null());
    EXPECT_TRUE(deep.synchronize());
}

}  // namespace
}  // namespace quelto
