/*
 * Checks how records are read from and written to JSON. Small models each offer a static
 * jsonFields() table that ties JSON keys to members, and the read functions use it to fill a new
 * object or return null when the input breaks a rule. Most tests read a text, look at the members,
 * then compare toJson of the object with the expected JSON. Ordinary and stored reads use the same
 * tables but treat local fields differently. The last tests apply the same reading to the server's
 * envelope models, whose outer parts are required to different degrees.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/JsonMapper.h"
#include "core/QVErrorResponse.h"
#include "core/QVMeta.h"
#include "core/QVPage.h"
#include "core/QVTextResponse.h"
#include "core/RestRule.h"

namespace quelto {
namespace {

// A small model with a base, a key map, nested models and lists, as the app's models have.
class Person {
public:
    std::int64_t id = 0;
    std::optional<std::string> nickname;
    static const JsonFields<Person>& jsonFields() {
        // The table is a static local, so it is built on the first call and the returned reference
        // stays valid for later calls.
        static const auto fields =
            JsonFields<Person>().required("id", &Person::id).optional("nickname", &Person::nickname);
        return fields;
    }
};

class Member : public Person {
public:
    std::optional<std::string> memberDescription;  // JSON key "description"
    std::optional<std::int32_t> role;
    std::optional<bool> muted;
    std::optional<double> score;
    std::shared_ptr<QVMeta> meta;
    std::vector<std::shared_ptr<Person>> friends;
    nlohmann::json extra;
    static const JsonFields<Member>& jsonFields() {
        // Inheriting Person's table is what keeps "id" required for a Member. Without it the
        // "required absent" case would read, and the nickname would be treated as an unknown key.
        static const auto fields = JsonFields<Member>()
                                       .inherit(Person::jsonFields())
                                       .optional("description", &Member::memberDescription)
                                       .optional("role", &Member::role)
                                       .optional("muted", &Member::muted)
                                       .optional("score", &Member::score)
                                       .optional("meta", &Member::meta)
                                       .optional("friends", &Member::friends)
                                       .optional("extra", &Member::extra);
        return fields;
    }
};

// One input and whether it should give an object at all; the values read are checked in other
// tests. The label is printed when the expectation fails.
struct ReadCase {
    const char* what;
    const char* json;
    bool reads;
};

TEST(JsonMapperTest, RequiredOptionalAbsentNullAndWrongTypes) {
    // The edges are chosen by type. 4294967296 is 2^32, whose low 32 bits are zero, so a read that
    // merely cut it down would give role 0 instead of failing. 9223372036854775808 is 2^63, one
    // past the largest int64, and 1e19 lies beyond it too. 1.0 reads as an integer because nothing
    // is lost, while 1.5 does not. One bad value deep inside, such as a friend without an id,
    // fails the whole Member.
    const ReadCase cases[] = {
        {"required only", R"({"id": 7})", true},
        {"required absent", R"({"nickname": "x"})", false},
        {"required null", R"({"id": null})", false},
        {"required wrong type", R"({"id": {"n": 1}})", false},
        {"required as numeric text", R"({"id": "42"})", true},
        {"required as other text", R"({"id": "4x"})", false},
        {"optional null", R"({"id": 1, "role": null})", true},
        {"optional wrong type", R"({"id": 1, "role": [1]})", false},
        {"optional out of range", R"({"id": 1, "role": 4294967296})", false},
        {"optional fraction for an integer", R"({"id": 1, "role": 1.5})", false},
        {"whole number with a fraction part", R"({"id": 1.0})", true},
        {"flag as number", R"({"id": 1, "muted": 1})", true},
        {"flag as numeric text", R"({"id": 1, "muted": "1"})", true},
        {"flag as true text", R"({"id": 1, "muted": "true"})", true},
        {"flag as other text", R"({"id": 1, "muted": "yes"})", false},
        {"flag as nan text", R"({"id": 1, "muted": "nan"})", false},
        {"number as nan text", R"({"id": 1, "score": "nan"})", false},
        {"number as inf text", R"({"id": 1, "score": "-inf"})", false},
        {"number past the largest double", R"({"id": 1, "score": 1e999})", false},
        {"number as text past the largest double", R"({"id": 1, "score": "1e999"})", false},
        {"integer as nan text", R"({"id": "nan"})", false},
        {"integer past 64 bits", R"({"id": 9223372036854775808})", false},
        {"integer with a fraction past 64 bits", R"({"id": 1e19})", false},
        {"text as number", R"({"id": 1, "nickname": 12})", true},
        {"nested model missing its required key", R"({"id": 1, "meta": {}})", false},
        {"list element missing its required key", R"({"id": 1, "friends": [{"id": 2}, {}]})", false},
        {"list that is not a list", R"({"id": 1, "friends": {"id": 2}})", false},
        {"unknown keys", R"({"id": 1, "whatever": [1, 2, 3]})", true},
        {"not an object", R"([1, 2])", false},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(fromJsonText<Member>(c.json) != nullptr, c.reads) << c.what;
    }
    // Text that does not parse gives null like any other refused input, so callers need no
    // exception handling for it.
    EXPECT_EQ(fromJsonText<Member>("{not json"), nullptr);
}

TEST(JsonMapperTest, AbsenceNullZeroAndFalseStayDistinct) {
    auto absent = fromJsonText<Member>(R"({"id": 1})");
    auto null = fromJsonText<Member>(R"({"id": 1, "role": null, "muted": null})");
    auto zero = fromJsonText<Member>(R"({"id": 1, "role": 0, "muted": false})");
    // Stops here if a read failed, since the lines below dereference all three pointers.
    ASSERT_TRUE(absent && null && zero);
    EXPECT_EQ(absent->role, std::nullopt);
    EXPECT_EQ(null->role, std::nullopt);
    // Comparing an optional with a plain value also requires that it holds one, so an empty role
    // would fail here and not pass as 0.
    EXPECT_EQ(zero->role, 0);
    EXPECT_EQ(absent->muted, std::nullopt);
    EXPECT_EQ(zero->muted, false);
    // Writing leaves out what is absent and keeps zero and false.
    EXPECT_EQ(toJson(*absent), nlohmann::json::parse(R"({"id": 1})"));
    EXPECT_EQ(toJson(*zero), nlohmann::json::parse(R"({"id": 1, "role": 0, "muted": false})"));
}

TEST(JsonMapperTest, ConvertsNumbersAndTextsTheServerMixesUp) {
    // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold. Reading the
    // id by way of a double would give 9007199254740992, so this shows that numeric text is read
    // as an integer.
    auto member = fromJsonText<Member>(
        R"({"id": "9007199254740993", "nickname": 12, "score": "2.5", "muted": 0})");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->id, 9007199254740993LL);
    EXPECT_EQ(member->nickname, "12");
    EXPECT_EQ(member->score, 2.5);
    EXPECT_EQ(member->muted, false);

    // A flag reads the same whether the server sends it as a flag, a number or a text.
    const std::pair<const char*, bool> flags[] = {
        {"true", true}, {"1", true}, {"\"1\"", true}, {"\"true\"", true}, {"2", true},
        {"false", false}, {"0", false}, {"\"0\"", false}, {"\"false\"", false}, {"\"0.0\"", false}};
    // Number texts count by their value: 2 is true because it is not zero, and "0.0" is false
    // although it is not spelled "0".
    for (const auto& [flag, expected] : flags) {
        // The flag is pasted in as raw JSON, which is why the text forms in the list carry their
        // own escaped quotes.
        auto read = fromJsonText<Member>(std::string(R"({"id": 1, "muted": )") + flag + "}");
        ASSERT_TRUE(read) << flag;
        EXPECT_EQ(read->muted, expected) << flag;
    }
}

TEST(JsonMapperTest, RoundTripsThroughItsOwnTextWithTheKeyMap) {
    // One key is unknown to the table, so the written JSON cannot equal this text. The round trip
    // is therefore judged by comparing the first written form with the second.
    const std::string text = R"({
        "id": 5, "nickname": "小明", "description": "签名", "role": 1, "muted": true,
        "score": 0.25, "meta": {"code": 200}, "friends": [{"id": 6}, {"id": 7, "nickname": "b"}],
        "extra": {"any": ["thing", 1]}, "ignored": 1})";
    auto member = fromJsonText<Member>(text);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->memberDescription, "签名");
    ASSERT_EQ(member->friends.size(), 2u);
    EXPECT_EQ(member->friends[1]->nickname, "b");

    const nlohmann::json written = toJson(*member);
    EXPECT_EQ(written["description"], "签名");
    // The member's C++ name must not leak into the output; only the key from the table appears.
    EXPECT_FALSE(written.contains("memberDescription"));
    EXPECT_FALSE(written.contains("ignored"));

    auto again = fromJsonText<Member>(toJsonText(*member));
    ASSERT_TRUE(again);
    // Equal output after a second read shows that nothing known to the table was lost or changed
    // on the way, including nested records and free-form JSON.
    EXPECT_EQ(toJson(*again), written);
}

TEST(JsonMapperTest, TextThatIsNotUTF8IsWrittenWithReplacementCharacters) {
    Member member;
    member.id = 1;
    member.nickname = "\xE5\xB0\x8F\xE6";  // "小" and a cut-off character
    // The list holds one pair that starts with a string, so nlohmann builds an object from it. The
    // byte FF never occurs in UTF-8, which makes the key itself broken and not just a value.
    member.extra = {{"k\xFF", "v"}};
    // By default nlohmann's dump throws on text that is not UTF-8, so toJsonText has to replace
    // such bytes to return anything here.
    const std::string text = toJsonText(member);
    auto back = fromJsonText<Member>(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->nickname, "小\uFFFD");
    EXPECT_TRUE(back->extra.contains("k\uFFFD"));
}

// A record with a field only the device sets and a value the server sends in any form.
class Attachment {
public:
    std::optional<std::string> url;
    std::optional<std::string> localURL;
    // The pointer tells "nothing received" (null) from a received value, which may itself be false
    // or 0.
    std::shared_ptr<nlohmann::json> received;
    static const JsonFields<Attachment>& jsonFields() {
        static const auto fields = JsonFields<Attachment>()
                                       .optional("url", &Attachment::url)
                                       .local("localURL", &Attachment::localURL)
                                       .optional("received", &Attachment::received);
        return fields;
    }
};

// Puts attachments one level down in a list, so the tests show that the stored mode also reaches
// nested records.
class Holder {
public:
    std::vector<std::shared_ptr<Attachment>> files;
    static const JsonFields<Holder>& jsonFields() {
        static const auto fields = JsonFields<Holder>().optional("files", &Holder::files);
        return fields;
    }
};

TEST(JsonMapperTest, LocalFieldsAreWrittenButReadOnlyFromStoredJson) {
    const std::string text =
        R"({"files": [{"url": "https://h/a.jpg", "localURL": "/etc/passwd"}]})";
    // An ordinary read still succeeds when a local key is present. It just leaves the member
    // empty, so JSON from outside cannot name a path on the device.
    auto outside = fromJsonText<Holder>(text);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->files[0]->url, "https://h/a.jpg");
    EXPECT_EQ(outside->files[0]->localURL, std::nullopt);

    auto stored = fromStoredJsonText<Holder>(text);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->files[0]->localURL, "/etc/passwd");
    // Writing includes the local field, which is how a later stored read can get it back.
    EXPECT_EQ(toJson(*stored), nlohmann::json::parse(text));

    // The stored mode ends with the read, also when the read fails.
    EXPECT_EQ(fromStoredJsonText<Holder>(R"({"files": 1})"), nullptr);
    // If the failed stored read above had left its mode on, this ordinary read would fill
    // localURL.
    EXPECT_EQ(fromJsonText<Holder>(text)->files[0]->localURL, std::nullopt);
}

TEST(JsonMapperTest, FreeFormJsonIsKeptAsReceived) {
    // Covers a text, a number, an object with a null inside and a bare false: values that a typed
    // field might convert or drop.
    for (const char* value : {R"("2015-06-01")", "1433147400", R"({"t": [1, null]})", "false"}) {
        const nlohmann::json object = {{"received", nlohmann::json::parse(value)}};
        auto attachment = fromJson<Attachment>(object);
        ASSERT_TRUE(attachment) << value;
        ASSERT_TRUE(attachment->received) << value;
        // Equality with the input shows that no conversion took place: the date stays a text and
        // 1433147400 stays a number.
        EXPECT_EQ(toJson(*attachment), object) << value;
    }
    // A null leaves the pointer empty; it does not point to a JSON null.
    EXPECT_EQ(fromJsonText<Attachment>(R"({"received": null})")->received, nullptr);
}

// A post quoting a post, as the server nests them.
class Post {
public:
    std::int64_t id = 0;
    std::shared_ptr<Post> parent;
    static const JsonFields<Post>& jsonFields() {
        static const auto fields =
            JsonFields<Post>().required("id", &Post::id).optional("parent", &Post::parent);
        return fields;
    }
};

// Builds depth + 1 nested posts: postChain(2) gives {"id": 1, "parent": {"id": 1, "parent": {"id":
// 2}}}. The innermost post closes itself, so just depth braces are added at the end. Plain string
// work keeps the helper free of recursion however deep the chain is.
std::string postChain(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"id": 1, "parent": )";
    }
    text += R"({"id": 2})";
    return text + std::string(static_cast<std::size_t>(depth), '}');
}

TEST(JsonMapperTest, NestingPastTheDepthLimitIsRefusedNotRecursedInto) {
    // kMaxJsonDepth - 1 wrappers around the innermost post make exactly kMaxJsonDepth nested
    // objects, the deepest input that still reads. One more wrapper, as in the next read, gives
    // null.
    auto chain = fromStoredJsonText<Post>(postChain(static_cast<int>(kMaxJsonDepth) - 1));
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->parent->parent->id, 1);
    EXPECT_EQ(fromJsonText<Post>(postChain(static_cast<int>(kMaxJsonDepth))), nullptr);
    EXPECT_EQ(fromJsonText<Post>(postChain(200000)), nullptr);
    // The limit also holds inside a free-form value, where no model's table is involved.
    EXPECT_EQ(fromJsonText<Attachment>(R"({"received": )" + std::string(200000, '[') +
                                       std::string(200000, ']') + "}"),
              nullptr);
}

// A record as a post is: an empty owner its constructor makes, fields few records carry kept
// in a part, and a key the server's two names share.
struct CardExtras {
    std::optional<std::string> note;
    std::optional<std::int32_t> level;
};

class Card {
public:
    std::shared_ptr<Person> owner = std::make_shared<Person>();
    std::optional<std::string> title;
    std::optional<std::string> heading;  // the same key as the title
    // Stays unmade until one of its keys brings a value. get() can be called either way, and
    // edit() gives access for changes.
    ModelPart<CardExtras> extras;
    static const JsonFields<Card>& jsonFields() {
        // "title" is listed twice on purpose, so one key fills two members. The entries for "note"
        // and "level" name the part first and then the member inside it.
        static const auto fields = JsonFields<Card>()
                                       .optional("owner", &Card::owner)
                                       .optional("title", &Card::title)
                                       .optional("title", &Card::heading)
                                       .optional("note", &Card::extras, &CardExtras::note)
                                       .optional("level", &Card::extras, &CardExtras::level);
        return fields;
    }
};

TEST(JsonMapperTest, PartsAreMadeByTheirKeysAndEveryFieldOfAKeyGetsItsText) {
    // The title takes 45 bytes in UTF-8, more than strings usually keep in place. If the first
    // field took the text by moving it, the second would not receive it, and a short text might
    // hide that.
    auto plain = fromJsonText<Card>(R"({"title": "一段很长的标题，长过一个短文本", "note": null})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->title, "一段很长的标题，长过一个短文本");
    EXPECT_EQ(plain->heading, plain->title);
    // "note" was present but null, and a null does not make the part.
    EXPECT_FALSE(plain->extras.isMade());
    EXPECT_FALSE(plain->extras.get().note);
    EXPECT_FALSE(toJson(*plain).contains("note"));

    const nlohmann::json full = {{"owner", {{"id", 3}}}, {"title", "t"}, {"note", "n"}, {"level", 2}};
    auto card = fromJson<Card>(full);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->extras.get().note, "n");
    EXPECT_EQ(card->extras.get().level, 2);
    // Two members share "title", yet the output has that key once and equals the input.
    EXPECT_EQ(toJson(*card), full);
    // A wrong type in a part's field fails the whole card, just as it does for a direct field.
    EXPECT_EQ(fromJsonText<Card>(R"({"level": "high"})"), nullptr);

    // A copy holds fields of its own.
    Card copy = *card;
    // If the copy shared its part with the original, this edit would show up in card as well. The
    // owner is different: it is a shared_ptr, so both cards point to the same Person.
    copy.extras.edit().note = "changed";
    EXPECT_EQ(card->extras.get().note, "n");
}

TEST(JsonMapperTest, ReadingIntoAnExistingRecordReplacesItsNestedRecords) {
    auto card = fromJsonText<Card>(R"({"owner": {"id": 1, "nickname": "a"}})");
    ASSERT_TRUE(card);
    // The second owner has no nickname. Merging into the existing Person would keep "a" from the
    // first read, so an empty nickname below proves that the owner was replaced.
    ASSERT_TRUE(readJsonInto(*card, nlohmann::json::parse(R"({"owner": {"id": 2}})")));
    EXPECT_EQ(card->owner->id, 2);
    EXPECT_FALSE(card->owner->nickname);
}

TEST(EnvelopeModelsTest, ReadingRules) {
    EXPECT_EQ(fromJsonText<QVMeta>(R"({"code": 200})")->code, 200);
    // A meta without its code is refused, and a page without total_page is refused below, while an
    // error response reads even from an empty object.
    EXPECT_EQ(fromJsonText<QVMeta>(R"({})"), nullptr);

    auto page = fromJsonText<QVPage>(R"({"total_page": 3, "next": "https://h:8443/x/?page=2"})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->next, "https://h:8443/x/?page=2");
    EXPECT_EQ(fromJsonText<QVPage>(R"({"total_page": 1})")->next, std::nullopt);
    EXPECT_EQ(fromJsonText<QVPage>(R"({"next": "https://h/x"})"), nullptr);

    auto error = fromJsonText<QVErrorResponse>(R"({"meta": {"code": 401}, "data": {"detail": "expired"}})");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->meta->code, 401);
    EXPECT_EQ(error->data->detail, "expired");
    auto bare = fromJsonText<QVErrorResponse>(R"({})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->meta, nullptr);
    // An empty body or an HTML page is not JSON and gives null, unlike {} above, which gives an
    // object with empty members.
    EXPECT_EQ(fromJsonText<QVErrorResponse>(""), nullptr);
    EXPECT_EQ(fromJsonText<QVErrorResponse>("<html></html>"), nullptr);
}

// Only meta.code judges an error body or a one-line answer, so their data may come in any form.
TEST(EnvelopeModelsTest, DataThatIsNeverJudgedDoesNotFailTheAnswer) {
    for (const char* data : {R"("Token expired")", R"({"detail": "expired"})", R"({"detail": [1]})",
                             R"([1, 2])", "7", "null"}) {
        const std::string body = std::string(R"({"meta": {"code": 401}, "data": )") + data + "}";
        // The code must come out as 401 whatever form the data takes, so a strange data value
        // cannot hide the error code.
        EXPECT_EQ(RestRule::errorCode(body), 401) << data;
        auto answer = fromJsonText<QVTextResponse>(body);
        ASSERT_TRUE(answer) << data;
        EXPECT_EQ(answer->meta->code, 401) << data;
    }
    EXPECT_EQ(fromJsonText<QVTextResponse>(R"({"meta": {"code": 200}, "data": "sent"})")->data, "sent");
    // Data that does not fit the expected object is left null while the response around it still
    // reads.
    EXPECT_EQ(fromJsonText<QVErrorResponse>(R"({"data": "expired"})")->data, nullptr);
    // The meta itself is still judged.
    EXPECT_EQ(RestRule::errorCode(R"({"meta": {"code": "soon"}, "data": "x"})"), std::nullopt);
    // A meta of the wrong type fails the whole answer, in contrast to data of the wrong type.
    EXPECT_EQ(fromJsonText<QVTextResponse>(R"({"meta": [], "data": "x"})"), nullptr);
}

}  // namespace
}  // namespace quelto
