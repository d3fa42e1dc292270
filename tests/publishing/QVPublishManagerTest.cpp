// The send queue against a fake server: bodies per kind, the merge of the answer, the outbox
// and the restart.

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/ALAssetsHelper.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVFileCache.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVUploadUtils.h"
#include "publishing/QVVoteOption.h"
#include "services/ALAssetsLibrary.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/TestPictures.h"

namespace quelto {
namespace {

using nlohmann::json;
using testing::FakeResponse;

// A JSON answer held until the server releases it.
FakeResponse heldAnswer(std::string body) {
    FakeResponse response = FakeResponse::json(std::move(body));
    response.held = true;
    return response;
}

// The body with the file sizes checked against the files sent and taken out.
json withoutSizes(json value) {
    // How long an encoded picture gets depends on the encoder, so the expected bodies leave size
    // out and the sent value only has to be above 0.
    if (value.is_object() && value.contains("size")) {
        EXPECT_GT(value["size"].get<std::uint64_t>(), 0u);
        value.erase("size");
    }
    // Goes down through objects and arrays, which is how a size inside options, then media_files,
    // is reached; strings, numbers and null come back as they are.
    if (value.is_structured()) {
        for (auto& inner : value) {
            inner = withoutSizes(inner);
        }
    }
    return value;
}

// Sets up a signed-in user, an open database, storage for nine files and a log of the queue's
// notices. Tests hand posts to the queue, wait on the log, then compare the server's requests, the
// outbox rows and the post itself.
class QVPublishManagerTest : public testing::RestTest {
public:
    QVPublishManager& queue = QVPublishManager::sharedInstance();
    QVDBManager& db = QVDBManager::sharedInstance();

    QVPublishManagerTest() {
        NetWorkCore::sharedInstance().setTokenProvider([] {
            return std::optional<NetWorkCore::Token>({"Bearer", "secret"});
        });
        // The nickname is there to be found again: a sent post must carry this user as its author.
        // As the database opened below is the current user's, setUser has to come first.
        auto user = std::make_shared<QVUser>();
        user->id = 42;
        user->nickname = "me";
        GlobalData::sharedInstance().setUser(user);
        db.initWithCurrentUserDB();
        grantStorage();
        for (const char* name : {kPostSucceed, kPostFailed}) {
            // The notice's object has to be exactly a shared pointer to QVPublishAtom, otherwise
            // any_cast throws. The thread is noted here because it can't be told once the callback
            // is over.
            tokens_.push_back(NotificationCenter::defaultCenter().addObserver(name, [this, name](const Notification& n) {
                heard.push_back({name, std::any_cast<std::shared_ptr<QVPublishAtom>>(n.object),
                                 DispatchQueue::main().isCurrent()});
            }));
        }
    }

    ~QVPublishManagerTest() override {
        queue.clean();
        db.releaseCurrentUserDB();
    }

    static constexpr const char* kPostSucceed = QVPublishManager::kPostSucceed;
    static constexpr const char* kPostFailed = QVPublishManager::kPostFailed;

    // Registration grants the files -1 to -9 the storage paths "<folder>1" to "<folder>9".
    void grantStorage(const std::string& folder = "/store/") {
        // For n = 1 the entry has id -1 and the address /store/1 on the fake server with ?sig=1
        // behind it. The answer holds all nine whatever is asked for, and picture, albumPicture
        // and voice number their files to match.
        std::string data;
        for (int n = 1; n <= 9; ++n) {
            data += (n > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(-n) + R"(,"url":")" +
                    address(n, folder) + R"(?sig=1"})";
            server.routeUpload(folder + std::to_string(n));
        }
        server.route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":200},"data":[)" + data + "]}"));
    }

    // Has no ?sig=1, unlike the granted address: the bodies are expected to name a file without
    // its query.
    std::string address(int n, const std::string& folder = "/store/") const {
        return server.baseURL() + folder + std::to_string(n);
    }

    static std::shared_ptr<QVPublishAtom> post(const std::string& text) {
        // Uses the reader that also reads outbox rows, so a test post has the form of a stored
        // one. The text carries no state, and the queue is given posts in state 1.
        auto atom = fromStoredJsonText<QVPublishAtom>(text);
        EXPECT_TRUE(atom) << text;
        atom->publishState.set(1);
        return atom;
    }

    // A camera picture with temporary id -n.
    std::shared_ptr<QVMediaFile> picture(int n) {
        auto file = std::make_shared<QVMediaFile>();
        file->id = -n;
        file->type = "0";
        file->image_width = 40;
        file->image_height = 30;
        file->localURL = QVFileCache::sharedInstance().generateCameraCacheFilePath();
        testing::writeFile(*file->localURL, testing::jpegWithOrientation(testing::noiseBitmap(40, 30, n), 1));
        return file;
    }

    // A picture picked from the album, with temporary id -n.
    std::shared_ptr<QVMediaFile> albumPicture(int n) {
        ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
        const std::string name = "IMG_" + std::to_string(n) + ".jpg";
        testing::writeFile(ALAssetsLibrary::albumFolder() / name,
                           testing::jpegWithOrientation(testing::noiseBitmap(40, 30, n), 1));
        auto file = QVMediaFile::generateImageMediaFromAssetFile(
            ALAssetsHelper::retrieveAssetFromAssetURL(*ALAssetsLibrary::assetURLForFileName(name)));
        // Set after the file is made from the asset, so that it replaces whatever id the file had
        // and meets the entry -n of the registration answer.
        file->id = -n;
        return file;
    }

    std::shared_ptr<QVMediaFile> voice(int n) {
        auto file = std::make_shared<QVMediaFile>();
        file->id = -n;
        file->type = "2";
        file->duration = 3000;
        const auto path = world.context().home().documents() / "Audio_Record" / "clip.amr";
        std::filesystem::create_directories(path.parent_path());
        testing::writeFile(path, {'#', '!', 'A', 'M', 'R', '\n', 1, 2, 3});
        file->localURL = path.string();
        return file;
    }

    bool waitForHeard(std::size_t count) {
        // The count is the total since heard was last cleared, not the number still to come. The
        // pump afterwards runs what was queued on the main thread behind the last notice; a
        // timeout still returns false.
        const bool done = world.runUntil([&] { return heard.size() >= count; });
        world.loop().pump();
        return done;
    }

    // Returns copies in the server's order, so back() is the latest. The path is compared without
    // the query: an upload to /store/1?sig=1 is found as /store/1.
    std::vector<testing::RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.method == method && request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    std::vector<std::int64_t> outboxIDs() const {
        std::vector<std::int64_t> ids;
        for (const auto& item : db.dbStore()->getAllItemsFromTable(QVDBManager::kPublishTaskTable)) {
            ids.push_back(std::stoll(item.itemId));
        }
        return ids;
    }

    struct Heard {
        std::string name;
        std::shared_ptr<QVPublishAtom> atom;
        bool onMain;
    };
    std::vector<Heard> heard;

private:
    std::vector<ObserverToken> tokens_;
};

TEST_F(QVPublishManagerTest, EachKindSendsItsBodyAndTakesTheAnswerIntoTheSamePost) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<QVPublishAtom>(QVPublishManagerTest&)> make;
        const char* path;
        std::function<json(QVPublishManagerTest&)> body;
    };
    const std::vector<Case> cases = {
        {"activity",
         [](auto&) {
             auto atom = post(R"({"id":100,"type":4,"title":"walk","text_content":"by the lake","organization":1,
                 "activity_type":"sport","max_count":20,"start_time":"2026-03-01T09:00:00Z","end_time":"2026-03-01T11:00:00Z",
                 "deadline":"2026-02-28T09:00:00Z","address":"West Lake","phone_no":"13800000000","email":"a@b.cn",
                 "allow_invite":true,"recommend_friend":false,"check_applicant":true,"loc_latitude":30.25,
                 "loc_longitude":120.5,"for_groups":[{"id":7},{"id":8}]})");
             return atom;
         },
         "/activity/",
         [](auto&) {
             // Some values change form on the way: max_count 20 is sent as text, loc_latitude
             // 30.25 as 30.250000 with six decimals, and the group objects shrink to their ids 7
             // and 8. Neither id nor type is sent; the path already tells the kind.
             return json{{"title", "walk"}, {"text_content", "by the lake"}, {"organization", 1},
                         {"activity_type", "sport"}, {"max_count", "20"}, {"start_time", "2026-03-01T09:00:00Z"},
                         {"end_time", "2026-03-01T11:00:00Z"}, {"deadline", "2026-02-28T09:00:00Z"},
                         {"address", "West Lake"}, {"phone_no", "13800000000"}, {"email", "a@b.cn"},
                         {"allow_invite", true}, {"recommend_friend", false}, {"check_applicant", true},
                         {"loc_latitude", "30.250000"}, {"loc_longitude", "120.500000"}, {"groups", {7, 8}}};
         }},
        {"text vote",
         [](auto&) {
             return post(R"({"id":101,"type":3,"title":"lunch?","end_time":"2026-03-02T00:00:00Z","vote_type":0,
                 "allow_joiner":true,"parent":{"id":55,"type":4},"options":[{"name":"noodles"},{"name":"rice"}]})");
         },
         "/vote/",
         [](auto&) {
             return json{{"title", "lunch?"}, {"end_time", "2026-03-02T00:00:00Z"}, {"parent_id", 55},
                         {"allow_joiner", true}, {"vote_type", "0"},
                         {"options", {{{"name", "noodles"}}, {{"name", "rice"}}}}};
         }},
        {"picture vote",
         [](auto& test) {
             auto atom = post(R"({"id":102,"type":3,"title":"which?","vote_type":1,"options":[{},{}]})");
             (*atom->options)[0]->media_files = test.picture(1);
             (*atom->options)[0]->media_files->file_description = "left";
             (*atom->options)[1]->media_files = test.picture(2);
             (*atom->options)[1]->media_files->file_description = "";
             return atom;
         },
         "/vote/",
         [](auto& test) {
             const auto option = [&](int n) {
                 // An option's picture is sent with its temporary id, which the blog's files
                 // further down leave out. Both url and thumbnail_url get the same address.
                 json media{{"id", -n}, {"type", "0"}, {"image_height", 30}, {"image_width", 40},
                            {"url", test.address(n)}, {"thumbnail_url", test.address(n)}};
                 return media;
             };
             // Only the left option has a description here; the right one was given an empty text,
             // which must not appear in the body at all.
             json left = option(1);
             left["description"] = "left";
             return json{{"title", "which?"}, {"vote_type", "1"},
                         {"options", {{{"media_files", left}}, {{"media_files", option(2)}}}}};
         }},
        {"blog with pictures and a voice clip",
         [](auto& test) {
             auto atom = post(R"({"id":103,"type":2,"text_content":"spring","uuid":"U-1","for_groups":[{"id":9}]})");
             atom->media_files = std::vector{test.picture(1), test.picture(2), test.voice(3)};
             return atom;
         },
         "/publish/",
         [](auto& test) {
             // The files keep the post's order, pictures first and the clip last. A clip has a
             // duration in place of the picture's two sides.
             json files = json::array();
             for (int n = 1; n <= 2; ++n) {
                 files.push_back({{"type", "0"}, {"image_height", 30}, {"image_width", 40},
                                  {"url", test.address(n)}, {"thumbnail_url", test.address(n)}});
             }
             files.push_back({{"type", "2"}, {"duration", 3000}, {"url", test.address(3)}, {"thumbnail_url", test.address(3)}});
             return json{{"type", "2"}, {"text_content", "spring"}, {"uuid", "U-1"}, {"groups", {9}}, {"media_files", files}};
         }},
        {"notice",
         [](auto&) {
             // The empty text_content has to vanish from the body while the false of allow_joiner
             // has to stay, so empty and false are not treated alike. Blogs and notices share a
             // path, and type tells them apart.
             return post(R"({"id":104,"type":5,"text_content":"","uuid":"U-2","allow_joiner":false,
                 "parent":{"id":55,"type":4},"for_groups":[{"id":9}]})");
         },
         "/publish/",
         [](auto&) { return json{{"type", "5"}, {"parent_id", 55}, {"allow_joiner", false}, {"uuid", "U-2"}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        // Paths are shared between kinds, so requests are counted from here: the notice finds 1
        // from the blog and expects 2.
        const std::size_t before = requestsTo("POST", c.path).size();
        // One answer serves every kind, also with parts a post lacks. Its options stand in another
        // order than the votes' own, so taking ids by position would give wrong ones.
        server.route("POST", c.path, FakeResponse::json(R"({"meta":{"code":201},"data":{"id":9001,
            "create_time":"2026-03-01T08:00:00Z","update_time":"2026-03-01T08:00:01Z","voted":true,
            "media_files":[{"id":501,"url":")" + address(1) + R"("}],
            "options":[{"id":61,"count":0,"name":"rice"},{"id":62,"count":0,"media_files":{"url":")" + address(2) + R"("}}]}})"));
        auto atom = c.make(*this);
        const std::int64_t provisional = atom->id;
        EXPECT_EQ(queue.publish(atom), atom);
        ASSERT_TRUE(waitForHeard(1));
        ASSERT_EQ(heard[0].name, kPostSucceed);
        EXPECT_EQ(heard[0].atom, atom);
        EXPECT_TRUE(heard[0].onMain);

        const auto sent = requestsTo("POST", c.path);
        ASSERT_EQ(sent.size(), before + 1);
        const json body = json::parse(sent.back().body);
        const json expected = c.body(*this);
        // Two passes instead of one comparison, so a failure names the key. A missing key becomes
        // null here and fails against its expected value; the second pass catches keys that should
        // not have been sent.
        for (const auto& [key, value] : expected.items()) {
            EXPECT_EQ(withoutSizes(body.value(key, json())), value) << key;
        }
        for (const auto& [key, value] : body.items()) {
            EXPECT_TRUE(expected.contains(key)) << "unexpected " << key << " = " << value;
        }
        EXPECT_EQ(sent.back().headers.value("Authorization"), "Bearer secret");

        EXPECT_EQ(atom->id, 9001);
        EXPECT_EQ(atom->create_time, "2026-03-01T08:00:00Z");
        EXPECT_EQ(atom->update_time, "2026-03-01T08:00:01Z");
        EXPECT_EQ(atom->voted.get(), true);
        EXPECT_FALSE(atom->publishState.get());
        EXPECT_EQ(queue.getPublishArray().count(), 0u);
        EXPECT_EQ(std::ranges::count(outboxIDs(), provisional), 0);
        // Nothing in the post's text or the answer names an author, so this one was filled in from
        // the signed-in user.
        EXPECT_EQ(atom->author->nickname, "me");
        // In the blog, the first picture went to address 1 and takes id 501 from the entry with
        // that url; posts without files skip this.
        if (atom->media_files && !atom->media_files->empty()) {
            EXPECT_EQ((*atom->media_files)[0]->id, 501);
            EXPECT_EQ((*atom->media_files)[1]->id, -2);  // no file of the answer has its address
        }
        if (atom->options && atom->type == QVPublishAtom::kTypeVote) {
            // The second option is named rice in the text vote and takes 61, though that entry
            // stands first in the answer; in the picture vote its picture is at address 2, which
            // gives 62.
            EXPECT_EQ((*atom->options)[1]->id, atom->vote_type == 1 ? 62 : 61);
        }
    }
}

TEST_F(QVPublishManagerTest, AnAcceptedPostIsInTheOutboxUntilSentAndFailuresStayListed) {
    server.route("POST", "/publish/", heldAnswer(R"({"meta":{"code":200},"data":{"id":7001}})"));
    // Two posts made in the same second, and a kind the queue does not send.
    auto first = post(R"({"id":1000,"type":2,"text_content":"one","uuid":"A"})");
    auto second = post(R"({"id":1000,"type":2,"text_content":"two","uuid":"B"})");
    auto odd = post(R"({"id":1001,"type":7,"text_content":"odd","uuid":"C"})");
    queue.publish(first);
    queue.publish(second);
    queue.publish(odd);
    // The second post cannot keep 1000. Were it simply moved on to 1001, it would meet the odd
    // post's own id, hence the second check.
    EXPECT_NE(first->id, second->id);
    EXPECT_NE(second->id, odd->id);
    // Waiting for both requests makes sure they were given the held answer before the route
    // changes below.
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/publish/").size() == 2; }));
    auto ids = outboxIDs();
    std::ranges::sort(ids);
    std::vector<std::int64_t> expected{first->id, second->id, odd->id};
    std::ranges::sort(expected);
    EXPECT_EQ(ids, expected);
    // The row is read under the second post's new id; finding its own text there shows that it did
    // not write over the first one's row.
    const auto stored = fromStoredJsonText<QVPublishAtom>(*db.dbStore()->getStringById(std::to_string(second->id),
                                                                                       QVDBManager::kPublishTaskTable));
    EXPECT_EQ(stored->text_content, "two");

    ASSERT_TRUE(waitForHeard(1));
    EXPECT_EQ(heard[0].name, kPostFailed);
    EXPECT_EQ(heard[0].atom, odd);
    EXPECT_EQ(odd->publishState.get(), 2);

    // Meant for the retry. The two waiting requests keep the answer they were given, which is why
    // their notices below are successes.
    server.route("POST", "/publish/", FakeResponse::json(R"({"meta":{"code":500}})", 500));
    server.release();
    ASSERT_TRUE(waitForHeard(3));
    EXPECT_EQ(heard[1].name, kPostSucceed);
    EXPECT_EQ(heard[2].name, kPostSucceed);
    EXPECT_EQ(outboxIDs(), std::vector<std::int64_t>{odd->id});
    EXPECT_EQ(queue.getPublishFailedTask(), std::vector{odd});

    // A retry that fails again writes the same row; the delete takes it away.
    odd->type = 2;
    // Kind 2 makes the post sendable, so this time it fails through the server's 500. The caller
    // sets state 1 itself before realPublish, which here sends a post that is already listed.
    odd->publishState.set(1);
    queue.realPublish(odd);
    ASSERT_TRUE(waitForHeard(4));
    EXPECT_EQ(heard[3].name, kPostFailed);
    EXPECT_EQ(outboxIDs(), std::vector<std::int64_t>{odd->id});
    queue.cleanPublish(first);  // already sent: nothing happens
    EXPECT_EQ(outboxIDs(), std::vector<std::int64_t>{odd->id});
    queue.cleanPublish(odd);
    EXPECT_TRUE(outboxIDs().empty());
    EXPECT_EQ(queue.getPublishArray().count(), 0u);
}

// The opening lists what the last run left unsent as failed and sends nothing of it, its files
// neither; a retry registers and uploads every file again, also those the first run stored,
// and creates the post with the addresses of its own uploads.
TEST_F(QVPublishManagerTest, AfterARestartUnsentPostsAreListedFailedAndARetryUploadsEveryFileAgain) {
    // The third picture's storage refuses every try of the first run.
    server.routeUpload("/store/3", {.failures = 1 + QVUploadUtils::kMaxRetries});
    server.route("POST", "/activity/", heldAnswer(R"({"meta":{"code":200},"data":{"id":2}})"));
    auto sending = post(R"({"id":2000,"type":2,"text_content":"three pictures","uuid":"S"})");
    sending->media_files = std::vector{picture(1), picture(2), picture(3)};
    auto text = post(R"({"id":2001,"type":4,"title":"walk","uuid":"T"})");
    queue.publish(sending);
    queue.publish(text);
    // Only one post can end here. The third picture uses up its first try and kMaxRetries more,
    // and one lost file fails the whole post; the activity is still waiting for its answer.
    ASSERT_TRUE(waitForHeard(1));
    EXPECT_EQ(heard[0].name, kPostFailed);
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/activity/").size() == 1; }));

    // The app ends with the activity's creation unanswered: a new run opens the same user's database.
    queue.clean();
    // The queue just emptied has left its rows in the database, and these are all the next run has
    // to go by.
    db.releaseCurrentUserDB();
    server.routeUpload("/store/3");
    server.route("POST", "/publish/", FakeResponse::json(R"({"meta":{"code":200},"data":{"id":1}})"));
    server.route("POST", "/activity/", FakeResponse::json(R"({"meta":{"code":200},"data":{"id":2}})"));
    heard.clear();
    // Taken before the opening, so uploads or creations started by it would raise the count; the
    // held activity request is already in it.
    const std::size_t requestsBefore = server.requestCount();
    // Opening the database is what makes the queue read the outbox, and each of the two rows
    // brings a failure notice.
    db.initWithCurrentUserDB();
    ASSERT_TRUE(waitForHeard(2));
    EXPECT_EQ(heard[0].name, kPostFailed);
    EXPECT_EQ(heard[1].name, kPostFailed);
    EXPECT_EQ(outboxIDs().size(), 2u);
    // The answer to the earlier run's request, let go so the test ends with nothing in flight.
    server.release();
    ASSERT_TRUE(waitForHeard(3));
    EXPECT_EQ(server.requestCount(), requestsBefore) << "the opening sent something of a failed post";

    const auto listed = queue.getPublishArray().allObjects();
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& atom : listed) {
        EXPECT_EQ(atom->publishState.get(), 2);
    }
    // The list's order is not relied on; the uuid is stored with the post and tells the two apart.
    const auto& pictures = listed[0]->uuid == "S" ? listed[0] : listed[1];
    const auto& walk = listed[0]->uuid == "S" ? listed[1] : listed[0];
    EXPECT_EQ(pictures->text_content, "three pictures");
    ASSERT_TRUE(pictures->media_files);
    ASSERT_EQ(pictures->media_files->size(), 3u);
    EXPECT_EQ(walk->title, "walk");

    // The retry, the storage granting other addresses this time: the two pictures stored in
    // the first run go again like the third.
    grantStorage("/again/");
    const std::size_t registrationsBefore = requestsTo("POST", "/file/upload/").size();
    pictures->publishState.set(1);
    queue.realPublish(pictures);
    // Two notices from the opening, one from the earlier run's answer and one from this retry make
    // 4.
    ASSERT_TRUE(waitForHeard(4));
    EXPECT_EQ(heard[3].name, kPostSucceed);
    const auto registrations = requestsTo("POST", "/file/upload/");
    ASSERT_EQ(registrations.size(), registrationsBefore + 1);
    const json entries = json::parse(registrations.back().body).value("files", json());
    ASSERT_EQ(entries.size(), 3u);
    const auto created = requestsTo("POST", "/publish/");
    // The first run failed before creating the post, so the single request is the retry's.
    ASSERT_EQ(created.size(), 1u);
    const json files = json::parse(created[0].body).value("media_files", json());
    ASSERT_EQ(files.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // For n = 1: the first entry has id -1, one upload goes to /again/1, and the first file of
        // the body has that address. The temporary ids have come through the outbox unchanged.
        EXPECT_EQ(entries[n - 1].value("id", 0), -n);
        EXPECT_EQ(requestsTo("PUT", "/again/" + std::to_string(n)).size(), 1u);
        EXPECT_EQ(files[n - 1].value("url", ""), address(n, "/again/"));
    }
}

TEST_F(QVPublishManagerTest, APictureVoteFromTheAlbumLeftInTheOutboxIsSentWhenRetriedAfterARestart) {
    // Accepted while offline: its row holds the album addresses of its pictures, no local files.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    auto vote = post(R"({"id":3000,"type":3,"title":"which?","vote_type":1,"uuid":"V","options":[{},{}]})");
    (*vote->options)[0]->media_files = albumPicture(1);
    (*vote->options)[1]->media_files = albumPicture(2);
    // With no network the send fails, but the post has been stored; that row is what the next run
    // starts from.
    queue.publish(vote);
    ASSERT_TRUE(waitForHeard(1));

    queue.clean();
    db.releaseCurrentUserDB();
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    server.route("POST", "/vote/", FakeResponse::json(R"({"meta":{"code":200},"data":{"id":3001}})"));
    heard.clear();
    db.initWithCurrentUserDB();
    ASSERT_TRUE(waitForHeard(1));
    EXPECT_EQ(heard[0].name, kPostFailed);
    ASSERT_EQ(queue.getPublishArray().count(), 1u);
    // A new object read from the row, so the retry has nothing from the first run's vote but what
    // was stored.
    const auto restored = queue.getPublishArray().objectAtIndex(0);

    restored->publishState.set(1);
    queue.realPublish(restored);
    ASSERT_TRUE(waitForHeard(2));
    EXPECT_EQ(heard[1].name, kPostSucceed);
    const auto sent = requestsTo("POST", "/vote/");
    ASSERT_EQ(sent.size(), 1u);
    const json options = json::parse(sent[0].body).value("options", json());
    ASSERT_EQ(options.size(), 2u);
    for (int n = 1; n <= 2; ++n) {
        // The pictures were found again through their album addresses and uploaded; option 1 must
        // end with address 1 and option 2 with address 2, not the other way round.
        EXPECT_EQ(options[n - 1]["media_files"].value("url", ""), address(n));
    }
}

}  // namespace
}  // namespace quelto
