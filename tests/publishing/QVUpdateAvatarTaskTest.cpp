/*
 * Runs the avatar task against a fake HTTP server and checks what it sends, what it reports and
 * whose icon changes. A full run makes three requests in order: a POST that registers the picture,
 * a PUT of the picture to the address in the answer, and a save of that address to the user's
 * profile or to a group. The fixture prepares the user and the first two answers, and a test adds
 * the answer for the save or replaces an earlier one. Since the server keeps its requests across
 * runs in a test, their count shows how far the task got.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVTaskManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "people/QVUser.h"
#include "publishing/QVUpdateAvatarTask.h"
#include "support/RestTest.h"
#include "support/TestPictures.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

using testing::FakeResponse;

class QVUpdateAvatarTaskTest : public testing::RestTest {
protected:
    QVUpdateAvatarTaskTest() {
        auto user = std::make_shared<QVUser>();
        user->id = 42;
        user->icon_url = "old";
        GlobalData::sharedInstance().setUser(user);
        // The upload address carries a query, so a test can tell the signed address, used for
        // storing, from the bare one that is saved as the icon. The save has no route here; a test
        // that gets that far must add its own.
        server.route("POST", "/file/upload/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":0,"url":")" + server.baseURL() +
                                        R"(/store/avatar?sig=1"}]})"));
        server.routeUpload("/store/avatar");
        expiry_ = NotificationCenter::defaultCenter().addObserver(NetWorkCore::kTokenExpireMessage,
                                                                  [this](const Notification&) { expired = true; });
    }

    // Runs a task for `image` to its report, which must come on the main thread.
    std::optional<bool> run(std::shared_ptr<UIImage> image) { return runTask(QVUpdateAvatarTask::initWithUpdate(std::move(image))); }

    // Returns an empty optional if the wait ends without a report. That compares equal to neither
    // true nor false, so a silent task fails both kinds of expectation.
    std::optional<bool> runTask(const std::shared_ptr<QVUpdateAvatarTask>& task) {
        std::optional<bool> result;
        // The handle is set before the task is inserted, so no report can come ahead of it. It
        // writes to a local by reference, which is why this method waits for the report before it
        // returns.
        task->setResultHandle([&](bool success) {
            EXPECT_TRUE(DispatchQueue::main().isCurrent());
            result = success;
        });
        QVTaskManager::sharedInstance().insertTask(task);
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result;
    }

    static std::shared_ptr<UIImage> avatar() {
        return UIImage::imageWithData(testing::jpegWithOrientation(testing::noiseBitmap(64, 64), 1));
    }

    bool expired = false;

private:
    ObserverToken expiry_;
};

TEST_F(QVUpdateAvatarTaskTest, TheStoredAddressBecomesTheUsersIcon) {
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"icon_url":")" + server.baseURL() +
                                    R"(/store/avatar"}})"));
    EXPECT_EQ(run(avatar()), true);
    const auto requests = server.requests();
    // Registration, storing and saving, one request each; the indexes below rely on that order.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["files"][0]["id"], 0);
    EXPECT_EQ(requests[1].method, "PUT");
    // The query is cut off before saving: "/store/avatar?sig=1" is stored to, "/store/avatar"
    // becomes the icon.
    EXPECT_EQ(nlohmann::json::parse(requests[2].body),
              (nlohmann::json{{"icon_url", server.baseURL() + "/store/avatar"}}));
    EXPECT_EQ(GlobalData::sharedInstance().user()->icon_url, server.baseURL() + "/store/avatar");
}

// The picture goes where the registration answer's first entry says, whatever id the service
// gave that entry; an answer without entries sends nothing more and reports no.
TEST_F(QVUpdateAvatarTaskTest, ThePictureTakesTheAnswersFirstEntryWhateverItsId) {
    // This replaces the fixture's route. The task registers its picture with id 0, so a lookup by
    // id would pick the second entry, "/store/other", instead of the first.
    server.route("POST", "/file/upload/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":7,"url":")" + server.baseURL() +
                                    R"(/store/avatar?sig=1"},{"id":0,"url":")" + server.baseURL() +
                                    R"(/store/other?sig=2"}]})"));
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"icon_url":")" + server.baseURL() +
                                    R"(/store/avatar"}})"));
    EXPECT_EQ(run(avatar()), true);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/store/avatar");
    EXPECT_EQ(nlohmann::json::parse(requests[2].body),
              (nlohmann::json{{"icon_url", server.baseURL() + "/store/avatar"}}));

    // The three requests of the first run are still counted, so a run that stops after registering
    // brings the total to 4.
    server.route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":200},"data":[]})"));
    EXPECT_EQ(run(avatar()), false);
    requests = server.requests();
    ASSERT_EQ(requests.size(), 4u) << "the registration alone";
    EXPECT_EQ(requests[3].path, "/file/upload/");
}

TEST_F(QVUpdateAvatarTaskTest, FailuresReportNoAndLeaveTheUserAlone) {
    // Without a picture the task still reports, but before it makes any request.
    EXPECT_EQ(run(nullptr), false);
    EXPECT_EQ(server.requestCount(), 0u);

    server.route("PUT", "/account/user/profile/", FakeResponse::json(R"({"meta":{"code":401}})", 401));
    EXPECT_EQ(run(avatar()), false);
    // Anything still queued on the main loop runs now; otherwise the check that no expiry message
    // came could pass merely by looking too early.
    world.loop().pump();
    EXPECT_FALSE(expired);
    EXPECT_EQ(GlobalData::sharedInstance().user()->icon_url, "old");

    // One try only.
    server.routeUpload("/store/avatar", {.failures = 1});
    // The storage refuses one PUT and would accept the next, so a retry would show up as an extra
    // PUT.
    EXPECT_EQ(run(avatar()), false);
    std::size_t puts = 0;
    for (const auto& request : server.requests()) {
        puts += request.path == "/store/avatar" ? 1 : 0;
    }
    // One PUT from the run whose save got the 401 and one from the run just refused. The null
    // picture sent none, and the profile's PUT has another path.
    EXPECT_EQ(puts, 2u);
}

TEST_F(QVUpdateAvatarTaskTest, TheGroupFormSavesTheAddressAsTheGroupsIcon) {
    auto group = std::make_shared<QVGroup>();
    // The id is larger than 32 bits can hold (at most 4294967295), so the path and the answer also
    // check that it is not cut short.
    group->id = 5000000000;
    group->icon_url.set("old");
    const std::string path = "/group/5000000000/";

    // No HTTP status is given here: the refusal stands only in the body's code, and that alone
    // must make the save count as failed.
    server.route("PATCH", path, FakeResponse::json(R"({"meta":{"code":403}})"));
    EXPECT_EQ(runTask(QVUpdateAvatarTask::initWithUpdate(avatar(), group)), false);
    EXPECT_EQ(group->icon_url.get(), "old");

    server.route("PATCH", path, FakeResponse::json(R"({"meta":{"code":200},"data":{"id":5000000000,"icon_url":")" +
                                                   server.baseURL() + R"(/store/avatar"}})"));
    EXPECT_EQ(runTask(QVUpdateAvatarTask::initWithUpdate(avatar(), group)), true);
    const auto requests = server.requests();
    // Both runs register, store and save, three requests each; the first fails only at its last
    // step. Index 5 is therefore the second PATCH.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[5].method, "PATCH");
    EXPECT_EQ(nlohmann::json::parse(requests[5].body),
              (nlohmann::json{{"icon_url", server.baseURL() + "/store/avatar"}}));
    EXPECT_EQ(group->icon_url.get(), server.baseURL() + "/store/avatar");
    EXPECT_EQ(GlobalData::sharedInstance().user()->icon_url, "old");
}

// The user logs out while the picture uploads and another signs in: the task stops without a
// report, and the next user's profile is neither sent the picture nor given it.
TEST_F(QVUpdateAvatarTaskTest, AnUploadThatEndsAfterALogoutNeverReachesTheNextUser) {
    server.route("POST", "/file/upload/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":0,"url":")" + server.baseURL() +
                                    R"(/store/held?sig=1"}]})"));
    FakeResponse stored = FakeResponse::json("");
    stored.contentType = "text/plain";
    // The storage takes the request but withholds its answer until the server is released, which
    // leaves the upload open while the users change.
    stored.held = true;
    server.route("PUT", "/store/held", stored);
    // The profile would accept a save and answer with a different icon, so a task that wrongly
    // went on would be seen both in the requests and in the next user's icon.
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":43,"icon_url":"first user's"}})"));
    bool reported = false;
    auto task = QVUpdateAvatarTask::initWithUpdate(avatar());
    task->setResultHandle([&](bool) { reported = true; });
    QVTaskManager::sharedInstance().insertTask(task);
    const auto sentTo = [&](const std::string& path) {
        const auto requests = server.requests();
        return std::ranges::any_of(requests, [&](const auto& request) { return request.path == path; });
    };
    // The logout must fall in the middle of the upload, so the test first waits until the
    // picture's PUT has arrived.
    ASSERT_TRUE(world.runUntil([&] { return sentTo("/store/held"); }));

    GlobalData& global = GlobalData::sharedInstance();
    global.logined.set(false);
    auto next = std::make_shared<QVUser>();
    next->id = 43;
    next->icon_url = "next user's";
    global.setUser(next);
    // By the time the upload ends somebody is signed in again, so looking only at whether there is
    // a sign-in then would not stop the task.
    global.logined.set(true);
    server.release();
    // Waiting for either outcome lets a wrong save end the wait at once, and the expectations
    // below then name it.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("avatar task stopped") || sentTo("/account/user/profile/"); }));
    world.loop().pump();

    EXPECT_FALSE(sentTo("/account/user/profile/"));
    EXPECT_EQ(global.user()->icon_url, "next user's");
    EXPECT_FALSE(reported);
}

// The sign-in state is saved from any thread while the new icon lands on the main thread: the
// saver must always read a whole user, so the icon goes into a copy that is swapped in.
TEST_F(QVUpdateAvatarTaskTest, TheNewIconGoesIntoACopyOfTheUser) {
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"icon_url":"new"}})"));
    GlobalData& global = GlobalData::sharedInstance();
    // Holding the old user keeps it alive after the swap, so the last expectation can still read
    // it.
    const std::shared_ptr<QVUser> before = global.user();
    std::atomic<bool> done = false;
    // This thread reads the user over and over while the task runs. Writing the icon into the
    // shared object would race with these reads; a swapped copy leaves each reader with the user
    // it fetched.
    std::thread saver([&] {
        while (!done.load()) {
            toJsonText(*global.user());  // what saving the sign-in state reads
        }
    });
    const std::optional<bool> result = run(avatar());
    // The thread is stopped and joined before the results are checked, since destroying a thread
    // that is still joinable ends the program.
    done.store(true);
    saver.join();

    EXPECT_EQ(result, true);
    // The user gets the icon from the profile's answer, "new", and not the storage address that
    // was sent.
    EXPECT_EQ(GlobalData::sharedInstance().user()->icon_url, "new");
    EXPECT_EQ(before->icon_url, "old");  // whoever still holds the old user sees it unchanged
}

}  // namespace
}  // namespace quelto
