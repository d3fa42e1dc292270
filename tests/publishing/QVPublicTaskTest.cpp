// One send against a fake server: what it takes from the creation answer, where it takes it,
// and how it ends when its sign-in ends while the files upload.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVFileCache.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "support/TestPictures.h"

namespace quelto {
namespace {

using testing::FakeResponse;

constexpr std::int64_t kFirstUser = 42;
constexpr std::int64_t kNextUser = 43;

class QVPublicTaskTest : public testing::RestTest {
protected:
    QVPublicTaskTest() {
        NetWorkCore::sharedInstance().setTokenProvider([] {
            return std::optional<NetWorkCore::Token>({"Bearer", "secret"});
        });
        signIn(kFirstUser);
        for (const char* name : {QVPublishManager::kPostSucceed, QVPublishManager::kPostFailed}) {
            tokens_.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const Notification&) { heard.emplace_back(name); }));
        }
    }

    ~QVPublicTaskTest() override {
        queue.clean();
        db.releaseCurrentUserDB();
    }

    static void signIn(std::int64_t userID) { testing::signInWithDatabase(userID); }

    // The logout's part that concerns the send queue, then the next user's sign-in.
    void logOutThenSignIn(std::int64_t next) {
        db.releaseCurrentUserDB();
        queue.clean();
        GlobalData::sharedInstance().logined.set(false);
        signIn(next);
    }

    static std::shared_ptr<QVPublishAtom> post(const std::string& text) {
        auto atom = fromStoredJsonText<QVPublishAtom>(text);
        EXPECT_TRUE(atom) << text;
        atom->publishState.set(1);
        return atom;
    }

    // A camera picture with temporary id -1, which registration sends to "/store/1".
    std::shared_ptr<QVMediaFile> picture() {
        server.route("POST", "/file/upload/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":-1,"url":")" +
                                        server.baseURL() + R"(/store/1?sig=1"}]})"));
        auto file = std::make_shared<QVMediaFile>();
        file->id = -1;
        file->type = "0";
        file->localURL = QVFileCache::sharedInstance().generateCameraCacheFilePath();
        testing::writeFile(*file->localURL,
                           testing::jpegWithOrientation(testing::noiseBitmap(40, 30), 1));
        return file;
    }

    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        const auto requests = server.requests();
        return std::ranges::count_if(requests, [&](const auto& request) {
            return request.method == method && request.path == path;
        });
    }

    QVPublishManager& queue = QVPublishManager::sharedInstance();
    QVDBManager& db = QVDBManager::sharedInstance();
    std::vector<std::string> heard;

private:
    std::vector<ObserverToken> tokens_;
};

// The first user logs out while a post's picture uploads and another signs in: the post is
// never created under the next user, reaches none of their tables and is not announced; it
// stays in its own user's outbox.
TEST_F(QVPublicTaskTest, ASendStopsWhenItsSignInEndsDuringTheUpload) {
    FakeResponse stored = FakeResponse::json("");
    stored.held = true;
    server.route("PUT", "/store/1", stored);
    server.route("POST", "/publish/",
                 FakeResponse::json(R"({"meta":{"code":201},"data":{"id":9001}})"));
    auto atom = post(R"({"id":-5,"type":2,"text_content":"first user's","uuid":"U-1"})");
    atom->media_files = std::vector{picture()};
    queue.publish(atom);
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("PUT", "/store/1") == 1; }));

    logOutThenSignIn(kNextUser);
    server.release();
    ASSERT_TRUE(world.runUntil([&] {
        return world.logContains("publish task stopped") || requestsTo("POST", "/publish/") > 0;
    }));
    world.loop().pump();

    EXPECT_EQ(requestsTo("POST", "/publish/"), 0u);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(atom->id), nullptr);
    for (const char* table : {QVDBManager::kPublishTable, QVDBManager::kPublishTaskTable}) {
        EXPECT_TRUE(db.dbStore()->getAllItemsFromTable(table).empty()) << table;
    }
    QVUser first;
    first.id = kFirstUser;
    LRSKeyValueStore firstUsers(*QVDBManager::getUserDBPath(first));
    EXPECT_TRUE(firstUsers.getStringById(std::to_string(atom->id), QVDBManager::kPublishTaskTable));
}

// The registration of a post's picture is answered after a logout: the answer is dropped, so
// the upload never ends, and the send lets go of its post all the same.
TEST_F(QVPublicTaskTest, ASendWhoseUploadAnswerIsDroppedAtALogoutLetsGoOfItsPost) {
    auto atom = post(R"({"id":-6,"type":2,"text_content":"first user's","uuid":"U-2"})");
    atom->media_files = std::vector{picture()};
    FakeResponse granted = FakeResponse::json(R"({"meta":{"code":200},"data":[]})");
    granted.held = true;
    server.route("POST", "/file/upload/", granted);
    queue.publish(atom);
    const std::weak_ptr<QVPublishAtom> sent = atom;
    atom.reset();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/file/upload/") == 1; }));

    logOutThenSignIn(kNextUser);
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("/file/upload/ dropped"); }));
    // The request's last hold on the post goes with its thread's next step.
    EXPECT_TRUE(world.runUntil([&] { return sent.expired(); }));
}

// A success answer without the post still means sent; each post keeps its own provisional id
// and times, so two of them never share one cached object.
TEST_F(QVPublicTaskTest, ASuccessWithoutThePostKeepsTheProvisionalIdAndTimes) {
    server.route("POST", "/publish/", FakeResponse::json(R"({"meta":{"code":200}})"));
    auto first = post(R"({"id":-7,"type":2,"text_content":"one","uuid":"A"})");
    auto second = post(R"({"id":-7,"type":2,"text_content":"two","uuid":"B"})");
    queue.publish(first);
    queue.publish(second);
    const std::vector<std::int64_t> ids{first->id, second->id};
    const auto made = first->create_time;
    ASSERT_TRUE(made);
    ASSERT_TRUE(world.runUntil([&] { return heard.size() == 2; }));

    EXPECT_EQ(heard, (std::vector<std::string>(2, QVPublishManager::kPostSucceed)));
    EXPECT_EQ((std::vector<std::int64_t>{first->id, second->id}), ids);
    EXPECT_EQ(first->create_time, made);
    EXPECT_EQ(first->update_time, made);
    EXPECT_FALSE(first->publishState.get());
    auto& cache = QVPublishAtomManger::sharedInstance();
    EXPECT_EQ(cache.getPublishAtomInMemoryCache(first->id), first);
    EXPECT_EQ(cache.getPublishAtomInMemoryCache(second->id), second);
    EXPECT_EQ(first->text_content, "one");
    EXPECT_FALSE(db.dbStore()->getStringById("0", QVDBManager::kPublishTable));
    EXPECT_TRUE(db.dbStore()->getAllItemsFromTable(QVDBManager::kPublishTaskTable).empty());
}

// Screens read a post in flight on the main thread (its id, its flags) while its answer is
// handled: the answer goes into the post there, so its observers hear it there too.
TEST_F(QVPublicTaskTest, TheAnswerIsTakenIntoThePostOnTheMainThread) {
    server.route("POST", "/publish/",
                 FakeResponse::json(R"({"meta":{"code":201},"data":{"id":9001,"voted":true}})"));
    auto atom = post(R"({"id":-9,"type":2,"text_content":"read while sent","uuid":"R"})");
    bool heardOffMain = false;
    ObserverToken voted = atom->voted.observe(
        [&](const auto&) { heardOffMain = heardOffMain || !DispatchQueue::main().isCurrent(); });
    queue.publish(atom);
    std::int64_t seen = 0;
    ASSERT_TRUE(world.runUntil([&] {
        seen = atom->id;  // as a cell does while the answer is handled
        return !heard.empty();
    }));
    EXPECT_EQ(seen, 9001);
    EXPECT_EQ(atom->voted.get(), true);
    EXPECT_FALSE(heardOffMain);
}

}  // namespace
}  // namespace quelto
