// The sample service's check-in rounds: who sees a round's code, the sample user's check-ins
// with the refusals each may meet, the organiser's one open round, and the share URLs of QR codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SampleServiceFixture.h"
#include "activities/QVCheckInRequests.h"
#include "core/QVTextResponse.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVActivityCheckInMemberListResponse.h"
#include "settings/QVShareQRObject.h"

namespace quelto {
namespace {

// 滨江绿道骑行 (7024), organised by another, and its open and closed rounds; 街头摄影实拍
// (7026), under way and organised by the sample user, without an open round.
constexpr std::int64_t kTheirs = 7024;
constexpr std::int64_t kOpenRound = 3000002402;
constexpr std::int64_t kClosedRound = 3000002401;
constexpr std::int64_t kMine = 7026;

class SampleCheckInsTest : public testing::SampleServiceTest {
protected:
    SampleCheckInsTest() { signInAsSampleUser(); }

    std::pair<std::int32_t, long> send(HTTPMethod method, const std::string& path, const nlohmann::json& body) {
        const auto result = call<QVTextResponse>(
            {.method = method, .url = NetWorkCore::urlWithPath(path), .parameters = body, .postsTokenExpiry = false});
        return {result.code, result.httpStatus};
    }

    std::vector<std::shared_ptr<QVActivityCheckIn>> rounds(std::int64_t activity) {
        const auto answer =
            get<QVActivityCheckInListResponse>("/activity/" + std::to_string(activity) + "/sign/?page_size=16");
        return answer ? answer->data : std::vector<std::shared_ptr<QVActivityCheckIn>>{};
    }

    std::shared_ptr<QVActivityCheckInMemberListResponse> records(std::int64_t round) {
        return get<QVActivityCheckInMemberListResponse>("/activity/sign/" + std::to_string(round) +
                                                        "/record/?page_size=16");
    }

    static std::string recordPath(std::int64_t round) { return "/activity/sign/" + std::to_string(round) + "/record/"; }
};

// A round's code goes to its author alone; "signed" says whether the sample user checked in.
TEST_F(SampleCheckInsTest, OnlyTheAuthorIsToldARoundsCode) {
    const auto theirs = rounds(kTheirs);
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(theirs[0]->id, kOpenRound);
    EXPECT_EQ(theirs[0]->status.get(), true);
    EXPECT_EQ(theirs[0]->isCheckedIn.get(), false);
    EXPECT_FALSE(theirs[0]->code);
    EXPECT_EQ(theirs[1]->isCheckedIn.get(), true);
    const auto mine = rounds(kMine);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->code, "0826");
}

// A wrong code, a closed round and a second check-in are refused; the right code counts the
// user once.
TEST_F(SampleCheckInsTest, TheSampleUserChecksInOnceWithTheRightCode) {
    const auto before = records(kOpenRound);
    ASSERT_TRUE(before && before->count && before->signed_count);
    struct Case {
        std::int64_t round;
        const char* code;
        std::int32_t answer;
    };
    const std::vector<Case> cases = {
        {kOpenRound, "1357", QVCheckInRequests::kWrongCode},
        {kClosedRound, "1357", QVCheckInRequests::kRoundClosed},
        {kOpenRound, "2468", 200},
        {kOpenRound, "2468", QVCheckInRequests::kAlreadyCheckedIn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(HTTPMethod::POST, recordPath(c.round), {{"code", c.code}}).first, c.answer) << c.code;
    }
    const auto after = records(kOpenRound);
    EXPECT_EQ(after->count, before->count);
    EXPECT_EQ(*after->signed_count, *before->signed_count + 1);
    EXPECT_EQ(rounds(kTheirs)[0]->isCheckedIn.get(), true);
}

// The organiser opens a round only while none is open, and only on their own activity.
TEST_F(SampleCheckInsTest, AnActivityHasOneOpenRoundAtATime) {
    const std::string mine = "/activity/" + std::to_string(kMine) + "/sign/";
    EXPECT_EQ(send(HTTPMethod::POST, "/activity/" + std::to_string(kTheirs) + "/sign/", {{"code", "1111"}}),
              (std::pair<std::int32_t, long>{403, 403}));
    EXPECT_EQ(send(HTTPMethod::POST, mine, {{"code", "12a4"}}).first, 400);
    EXPECT_EQ(send(HTTPMethod::POST, mine, {{"code", "0042"}, {"reason", "集合"}}).first, 200);
    EXPECT_EQ(send(HTTPMethod::POST, mine, {{"code", "0043"}}).first, 2010012);
    const auto opened = rounds(kMine);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0]->status.get(), true);
    EXPECT_EQ(opened[0]->isCheckedIn.get(), true) << "its author is checked in at once";
    const std::string round = "/activity/sign/" + std::to_string(*opened[0]->id) + "/";
    EXPECT_EQ(send(HTTPMethod::PUT, "/activity/sign/" + std::to_string(kOpenRound) + "/", {{"status", false}}).first,
              403);
    EXPECT_EQ(send(HTTPMethod::PUT, round, {{"status", false}}).first, 200);
    EXPECT_EQ(rounds(kMine)[0]->status.get(), false);
    EXPECT_EQ(send(HTTPMethod::POST, mine, {{"code", "0043"}}).first, 200);
}

// Each kind of object has its page; a round's names its activity's share id.
TEST_F(SampleCheckInsTest, ShareURLsCarryThePageOfTheirKind) {
    struct Case {
        std::int64_t id;
        int type;
        const char* page;  // none: not found
    };
    const std::vector<Case> cases = {
        {testing::kSampleUser, 1, "/user.html?id=10001"},
        {kOpenRound, 2, "/checkin.html?id="},
        {kTheirs, 3, "/activity.html?id="},
        {kTheirs, 2, nullptr},
        {99, 3, nullptr},
    };
    std::vector<std::string> shareIDs;
    for (const Case& c : cases) {
        const auto answer = call<QVShareQRObjectResponse>(
            {.url = NetWorkCore::urlWithPath("/share/" + std::to_string(c.id) +
                                             "/shareurl/?object_type=" + std::to_string(c.type)),
             .postsTokenExpiry = false});
        SCOPED_TRACE(std::to_string(c.id) + " of type " + std::to_string(c.type));
        if (!c.page) {
            EXPECT_EQ(answer.httpStatus, 404);
            continue;
        }
        ASSERT_TRUE(answer.success && answer.response->data && answer.response->data->share_url);
        const std::string& url = *answer.response->data->share_url;
        EXPECT_EQ(url.rfind(service.baseURL(), 0), 0u) << url;
        EXPECT_NE(url.find(c.page), std::string::npos) << url;
        shareIDs.push_back(url.substr(url.find("?id=") + 4));
    }
    ASSERT_EQ(shareIDs.size(), 3u);
    EXPECT_FALSE(shareIDs[1].empty());
    EXPECT_EQ(shareIDs[1], shareIDs[2]) << "a round's page names its activity";
}

}  // namespace
}  // namespace quelto
