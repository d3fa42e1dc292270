/*
 * Parses account answers from JSON text and checks which parts a model demands, which may be
 * absent and which are accepted only from the client's own storage. A text that lacks a demanded
 * part gives null, while an absent optional part leaves its field empty. Text from the server and
 * text saved by the client go through separate functions, because the same field can be treated
 * differently in each.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/QVPassword.h"
#include "account/QVThirdData.h"
#include "account/QVToken.h"
#include "core/JsonMapper.h"

namespace quelto {
namespace {

TEST(AccountModelsTest, ALoginAnswerWithMetaIsAFailureAndABareTokenIsNot) {
    auto failure = fromJsonText<QVTokenResponse>(R"({"meta": {"code": 2000003}})");
    ASSERT_TRUE(failure);
    ASSERT_TRUE(failure->meta);
    EXPECT_EQ(failure->meta->code, 2000003);
    EXPECT_EQ(failure->data, nullptr);

    const char* bare = R"({"access_token": "a", "token_type": "Bearer", "expires_in": 36000,
                           "refresh_token": "r", "scope": "read"})";
    // A bare token also parses as a response, with everything in it empty. Success therefore shows
    // in the missing meta, and the same text is then parsed again as a token.
    auto asResponse = fromJsonText<QVTokenResponse>(bare);
    ASSERT_TRUE(asResponse);
    EXPECT_EQ(asResponse->meta, nullptr);
    auto token = fromJsonText<QVToken>(bare);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->expires_in, 36000);
    EXPECT_EQ(token->token_type, "Bearer");
}

TEST(AccountModelsTest, TheRefreshTimeIsTheClientsOwn) {
    const char* text = R"({"access_token": "a", "token_refresh_time": "2015-06-01T08:30:00Z"})";
    // A refresh time sent by a server is ignored; the same text read from storage keeps it.
    EXPECT_EQ(fromJsonText<QVToken>(text)->token_refresh_time, std::nullopt);
    auto stored = fromStoredJsonText<QVToken>(text);
    EXPECT_EQ(stored->token_refresh_time, "2015-06-01T08:30:00Z");
    // Equality with the whole text also proves that absent fields are left out when writing, not
    // written as null.
    EXPECT_EQ(toJson(*stored), nlohmann::json::parse(text));
}

TEST(AccountModelsTest, APasswordAnswerNeedsItsMeta) {
    // Data alone is rejected, while meta alone is enough and leaves the data empty.
    EXPECT_EQ(fromJsonText<QVPassword>(R"({"data": "ok"})"), nullptr);
    auto answer = fromJsonText<QVPassword>(R"({"meta": {"code": 200}})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, std::nullopt);
}

TEST(AccountModelsTest, ASocialAnswerTakesALoginTimeOfAnyKind) {
    // Each entry is raw JSON spliced into the answer: a string, a number, an object and null. None
    // of them may make the token or user unreadable.
    for (const char* loginTime :
         {R"("2015-06-01T08:30:00")", "1433147400", R"({"t": 1})", "null"}) {
        const std::string text = std::string(R"({"meta": {"code": 200}, "data": {
            "token": {"access_token": "a"}, "user": {"id": 5, "bound_accounts": [{"type": "1"}]},
            "login_time": )") + loginTime +
                                 "}}";
        auto answer = fromJsonText<QVThirdTokenResponse>(text);
        ASSERT_TRUE(answer) << loginTime;
        EXPECT_EQ(answer->data->token->access_token, "a");
        EXPECT_EQ(answer->data->user->bound_accounts->at(0)->type, "1");
    }
}

}  // namespace
}  // namespace quelto
