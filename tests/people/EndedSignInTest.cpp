// An answer of a sign-in that ends while the answer is read or handled brings nothing to the
// next user: not into the people manager's lists, their table, the signed-in user, the saved
// sign-in or the token.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "account/QVToken.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "people/PeopleRestTest.h"
#include "people/QVSelfManager.h"
#include "support/AnswerPause.h"

namespace quelto {

// A key of an answer whose reading waits at the pause.
struct PausingField {};

template <>
struct JsonValue<PausingField> {
    static bool read(const nlohmann::json&, PausingField&) {
        testing::AnswerPause::current()->arriveAndWait();
        return true;
    }
    static nlohmann::json write(const PausingField&) { return nullptr; }
};

// The friend list's answer, with a key that pauses its reading.
struct PausingFriendList : QVFriendListResponse {
    std::optional<PausingField> pause;

    static const JsonFields<PausingFriendList>& jsonFields() {
        static const JsonFields<PausingFriendList> fields =
            JsonFields<PausingFriendList>()
                .inherit(QVFriendListResponse::jsonFields())
                .optional("pause", &PausingFriendList::pause);
        return fields;
    }
};

namespace {

using testing::FakeResponse;

constexpr std::int64_t kNextUser = 77;
constexpr std::int64_t kFriends = 2000;

class EndedSignInTest : public testing::PeopleRestTest {
protected:
    EndedSignInTest() { testing::AnswerPause::current() = &pause; }
    ~EndedSignInTest() override { testing::AnswerPause::current() = nullptr; }

    // A logout as the app makes it: the sign-in ends first; then the database, the caches, the
    // token and the user go, and the signed-out state is saved.
    void logOut() {
        GlobalData& global = GlobalData::sharedInstance();
        global.logined.set(false);
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        contacts.clean();
        global.setToken(nullptr);
        global.setUser(nullptr);
        global.saveCurrentUserInformation();
    }

    static std::string largeFriendList(bool pausesWhileRead) {
        nlohmann::json friends = nlohmann::json::array();
        for (std::int64_t id = 1; id <= kFriends; ++id) {
            friends.push_back(friendJson(id, 1000 + id, "first user's friend"));
        }
        nlohmann::json answer = {{"meta", {{"code", 200}}}, {"data", friends}};
        if (pausesWhileRead) {
            answer["pause"] = true;
        }
        return answer.dump();
    }

    // The friend list asked for by user 100, whose sign-in ends at the pause, while the answer
    // is read or handled; user 77 signs in before it goes on.
    void answerAcrossALogout(bool pausesWhileRead) {
        server.route("GET", "/friend/", FakeResponse::json(largeFriendList(pausesWhileRead)));
        std::vector<bool> completions;
        RestCall<PausingFriendList>{
            .request = {.url = NetWorkCore::urlWithPath("/friend/")},
            // What the people manager's answer handlers ask for.
            .onSuccess =
                [this, pausesWhileRead](PausingFriendList& answer) {
                    handled = true;
                    if (!pausesWhileRead) {
                        pause.arriveAndWait();
                    }
                    contacts.addFriendsAtom(answer.data);
                    contacts.addPendingFriendsAtom(answer.data, true);
                    QVContactsManager::changeSignedInUser(
                        [](QVUser& user) { user.nickname = "first user"; });
                },
            .completion = [&](const auto& result) { completions.push_back(result.cancelled()); },
        }.send();
        ASSERT_TRUE(world.runUntil([&] { return pause.reached(); }));
        logOut();
        testing::signInWithDatabase(kNextUser);
        pause.open();
        // The last step of an answer, after whatever its handler posted to the main thread.
        waitFor([&] { return world.logContains("GET /friend/ dropped"); });
        // The caller heard its sign-in's end, once, and nothing of the answer.
        EXPECT_EQ(completions, std::vector<bool>{true});
    }

    void expectNothingOfTheFirstUser() {
        EXPECT_TRUE(contacts.friends().empty());
        EXPECT_TRUE(contacts.getPendingFriends().empty());
        EXPECT_FALSE(row(QVDBManager::kFriendsTable, 1));
        EXPECT_FALSE(row(QVDBManager::kFriendsTable, kFriends));
        const GlobalData& global = GlobalData::sharedInstance();
        EXPECT_EQ(global.user()->id, kNextUser);
        EXPECT_EQ(global.user()->nickname, std::nullopt);
    }

    testing::AnswerPause pause;
    bool handled = false;
};

TEST_F(EndedSignInTest, ALogoutWhileALargeAnswerIsReadDropsIt) {
    answerAcrossALogout(true);
    EXPECT_FALSE(handled) << "an answer read across a logout runs no handler";
    expectNothingOfTheFirstUser();
}

TEST_F(EndedSignInTest, WhatAHandlerAsksForAfterItsSignInEndedIsDropped) {
    answerAcrossALogout(false);
    expectNothingOfTheFirstUser();
}

// The token refresh keeps its answer on the main thread: a logout that comes once the answer
// was judged leaves no token of the first user saved.
TEST_F(EndedSignInTest, ATokenRefreshedAcrossALogoutIsNotKept) {
    auto token = std::make_shared<QVToken>();
    token->access_token = "first-user";
    token->token_type = "Bearer";
    token->refresh_token = "first-user-refresh";
    GlobalData::sharedInstance().setToken(token);
    server.route("POST", "/oauth2/access_token/",
                 FakeResponse::json(R"({"access_token":"first-user-fresh","token_type":"Bearer"})"));
    // The answer, judged and accepted, pauses at its log line until the logout is over.
    world.context().setLogSink([this](std::string_view line) {
        if (line.find("Token Refreshed") != std::string_view::npos) {
            pause.arriveAndWait();
        }
    });
    bool completed = false;
    QVSelfManager::sharedInstance().refreshToken([&](bool) { completed = true; });
    ASSERT_TRUE(world.runUntil([&] { return pause.reached(); }));
    logOut();
    pause.open();
    NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
    world.loop().pump();

    EXPECT_FALSE(completed);
    GlobalData& global = GlobalData::sharedInstance();
    EXPECT_EQ(global.token(), nullptr);
    global.readCurrentUserInformation();  // what the next start finds
    EXPECT_EQ(global.token(), nullptr);
}

}  // namespace
}  // namespace quelto
