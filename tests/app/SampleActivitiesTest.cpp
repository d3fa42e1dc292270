// The sample service's activities beyond the posts: their members page by page, and quitting,
// cancelling, reporting and applying with the refusals each may meet.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/SampleServiceFixture.h"
#include "core/QVTextResponse.h"
#include "people/QVActivityMember.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {
namespace {

// Drives a sample service through HTTP-style calls as a signed-in sample user and checks what
// comes back. Small helpers post a body, walk a paged member list or fetch one publish item, and
// the tests compare the results with fixed ids and counts. The longest test changes the service's
// state with a run of posts, then reads the same activities back to see that the accepted ones
// took effect. The constructor signs in first, so each test body starts with a user.
class SampleActivitiesTest : public testing::SampleServiceTest {
protected:
    SampleActivitiesTest() { signInAsSampleUser(); }

    // POSTs `body` to `path`: the answer's meta.code and HTTP status.
    std::pair<std::int32_t, long> postTo(const std::string& path, const nlohmann::json& body) {
        const auto result = call<QVTextResponse>({.method = HTTPMethod::POST,
                                                  .url = NetWorkCore::urlWithPath(path),
                                                  .parameters = body,
                                                  .postsTokenExpiry = false});
        return {result.code, result.httpStatus};
    }

    // The page size of 16 stands both in the query and in the argument to everyItem, so change the
    // two together. A caller that passes pages gets the page count as well as the joined list.
    std::vector<std::shared_ptr<QVActivityMember>> members(std::int64_t activity, std::size_t* pages = nullptr) {
        return everyItem<QVActivityAccountsResponse>(
            NetWorkCore::urlWithPath("/activity/" + std::to_string(activity) + "/member/?page_size=16"), 16, pages);
    }

    std::shared_ptr<QVPublishAtom> fetch(std::int64_t id) {
        const auto answer = get<QVPublishAtomResponse>("/publish/" + std::to_string(id) + "/");
        return answer ? answer->data : nullptr;
    }

    // Reads member->member without a null check, so the entries must carry their nested account.
    static bool lists(const std::vector<std::shared_ptr<QVActivityMember>>& list, std::int64_t user) {
        return std::any_of(list.begin(), list.end(), [&](const auto& member) { return member->member->id == user; });
    }
};

// Sixteen to a page: an activity of 23 members takes two, the sample user among them.
TEST_F(SampleActivitiesTest, MembersComeSixteenToAPage) {
    std::size_t pages = 0;
    const auto list = members(7021, &pages);
    EXPECT_EQ(list.size(), 23u);
    EXPECT_EQ(pages, 2u);
    EXPECT_TRUE(lists(list, testing::kSampleUser));
    // A set drops repeated ids, so equal sizes prove that no person appears twice across the page
    // boundary (16 on the first page, 7 on the second).
    std::set<std::int64_t> people;
    for (const auto& member : list) {
        ASSERT_TRUE(member->member && member->create_time);
        people.insert(member->member->id);
    }
    EXPECT_EQ(people.size(), list.size());
    // An activity the user has not joined leaves them out.
    EXPECT_FALSE(lists(members(7001), testing::kSampleUser));
}

struct ReasonCase {
    const char* path;
    nlohmann::json body;
    std::int32_t code;
    long status;
};

TEST_F(SampleActivitiesTest, QuitCancelReportAndApplyAnswerByTheRules) {
    const nlohmann::json reason = {{"comment", "临时有事"}};
    // Order matters, since the rows share state. For 7018 the empty body is refused with 400 and
    // leaves the user joined, the same post with a comment then succeeds, and repeating it gives
    // 2010003. Refusals such as that one still arrive with HTTP 200, which is why code and status
    // are listed separately.
    const std::vector<ReasonCase> cases = {
        {"/activity/7018/quit/", nlohmann::json::object(), 400, 400},
        {"/activity/7018/quit/", reason, 200, 200},
        {"/activity/7018/quit/", reason, 2010003, 200},
        {"/activity/7024/quit/", reason, 2010007, 200},  // under way
        {"/activity/7011/cancel/", reason, 200, 200},
        {"/activity/7011/cancel/", reason, 2010006, 200},
        {"/activity/7015/cancel/", reason, 2010007, 200},  // ended
        {"/activity/7001/cancel/", reason, 403, 403},      // someone else's
        {"/publish/8101/report/", reason, 200, 200},
        {"/publish/999/report/", reason, 404, 404},
        {"/activity/7025/apply/check/", reason, 200, 200},
        {"/activity/7025/apply/check/", reason, 1000004, 200},
        {"/activity/4294967624/apply/check/", reason, 2010001, 200},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [code, status] = postTo(c.path, c.body);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(status, c.status);
    }
    const auto quitted = fetch(7018);
    // The fallback of true makes a missing joined flag fail the check instead of passing as not
    // joined.
    EXPECT_FALSE(quitted->joined.get().value_or(true));
    EXPECT_EQ(quitted->joined_count.get(), 5);
    EXPECT_FALSE(lists(members(7018), testing::kSampleUser));
    EXPECT_EQ(fetch(7011)->status.get(), 3);
    EXPECT_EQ(fetch(7025)->apply_status.get(), 2);
}

// The author sees the applications waiting for an activity; nobody else does.
TEST_F(SampleActivitiesTest, TheAuthorSeesTheApplicationsWaiting) {
    const auto mine = call<QVTextResponse>(
        {.url = NetWorkCore::urlWithPath("/activity/3000000701/apply/check/?page_size=10000"), .postsTokenExpiry = false});
    EXPECT_TRUE(mine.success);
    const auto theirs = call<QVTextResponse>(
        {.url = NetWorkCore::urlWithPath("/activity/7001/apply/check/?page_size=10000"), .postsTokenExpiry = false});
    EXPECT_EQ(theirs.httpStatus, 403);
}

}  // namespace
}  // namespace quelto
