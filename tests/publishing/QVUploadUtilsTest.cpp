/*
 * Runs upload jobs against fake servers and checks the requests they make, the single result they
 * give and what they leave in the media files. A job registers its files in one POST, then sends
 * each to the address granted for its id, trying again after a failure up to a limit. Tests grant
 * the addresses, choose how the storage behaves, then call `start` and later `finish`, often
 * waiting in between until chosen transfers are in flight. The later tests are about how a job
 * ends: by its time limit, a file that fails for good or a logout, and what must then stop or stay
 * untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "media/QVUploadFile.h"
#include "core/QVUtils.h"
#include "foundation/AppHome.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "media/QVMediaFileUpload.h"
#include "publishing/QVUploadUtils.h"
#include "services/ALAsset.h"
#include "services/HTTPSession.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"
#include "support/RestTest.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::FakeUpload;

// `grant` and `puts` work on the server that `api` points to, not on `server` itself. A test that
// switches to a server of its own must set `api` along with the API's address, and set it back
// before that server is destroyed.
class QVUploadUtilsTest : public testing::RestTest {
public:
    QVUploadUtilsTest() {
        // Signed in, so that a 401 speaks of a user's token.
        GlobalData::sharedInstance().logined.set(true);
        NetWorkCore::sharedInstance().setTokenProvider([] {
            return std::optional<NetWorkCore::Token>({"Bearer", "secret"});
        });
    }

    // A media file with temporary id -n whose local copy holds a small JPEG.
    std::shared_ptr<QVMediaFile> picture(int n) {
        auto file = std::make_shared<QVMediaFile>();
        file->id = -n;
        file->type = "0";
        const auto path = world.context().home().documents() / ("picture" + std::to_string(n) + ".jpg");
        // The width grows with n (picture 1 is 9 x 8, picture 2 is 10 x 8), so the files differ in
        // content and a mixed-up checksum would be noticed.
        testing::writeFile(path, testing::jpegWithOrientation(testing::noiseBitmap(8 + n, 8), 1));
        file->localURL = path.string();
        return file;
    }

    // The registration answer granting file -n the storage path "/store/n", for the given ns, on
    // the API's server unless another is named for it.
    void grant(const std::vector<int>& numbers, const std::map<int, const testing::FakeServer*>& elsewhere = {}) {
        // For numbers 1 and 2 this builds two entries, ids -1 and -2, with addresses ending in
        // "/store/1" and "/store/2" plus a signature query. A later call replaces the earlier
        // answer, so files left out of it have no address.
        std::string data;
        for (int n : numbers) {
            const testing::FakeServer& storage = elsewhere.contains(n) ? *elsewhere.at(n) : *api;
            data += (data.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(-n) +
                    R"(,"url":")" + storage.baseURL() + "/store/" + std::to_string(n) +
                    R"(?Signature=abc%2B&Expires=1"})";
        }
        api->route("POST", "/file/upload/",
                   FakeResponse::json(R"({"meta":{"code":200},"data":[)" + data + "]}"));
    }

    // Returns the PUTs in the order the server recorded them, so the last one is the latest try.
    std::vector<testing::RecordedRequest> puts(const std::string& path) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : api->requests()) {
            if (request.method == "PUT" && request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    static std::size_t putCount(const testing::FakeServer& storage) {
        const auto requests = storage.requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const auto& request) { return request.method == "PUT"; }));
    }

    // Numbers start at 1 and indexes at 0: file n, with id -n, is at position n - 1.
    std::vector<std::shared_ptr<QVMediaFile>> pictures(int count) {
        std::vector<std::shared_ptr<QVMediaFile>> files;
        for (int n = 1; n <= count; ++n) {
            files.push_back(picture(n));
        }
        return files;
    }

    // Starts a job; the result arrives on another thread.
    std::shared_ptr<std::atomic<int>> start(const std::vector<std::shared_ptr<QVMediaFile>>& files,
                                            bool limit = false, bool origin = false) {
        // Holds -1 until a result comes, then 0 for failure or 1 for success. The callback shares
        // ownership, so a result that comes late still has somewhere to go.
        auto result = std::make_shared<std::atomic<int>>(-1);
        job = QVUploadUtils::create();
        job->setNeedLimitTimeOut(limit);
        job->setNeedSendOriginFile(origin);
        job->uploadImages(files, [result](bool success) {
            // The exchange hands back the previous value; anything but -1 means the job has
            // already reported.
            EXPECT_EQ(result->exchange(success ? 1 : 0), -1) << "the result came twice";
        });
        return result;
    }

    // Gives an empty optional when no result came, which equals neither true nor false. The extra
    // turn of the loop runs work still queued there before a test looks at the files.
    std::optional<bool> finish(const std::shared_ptr<std::atomic<int>>& result) {
        EXPECT_TRUE(world.runUntil([&] { return result->load() != -1; }));
        world.loop().pump();
        if (result->load() == -1) {
            return std::nullopt;
        }
        return result->load() == 1;
    }

    // Keeps the latest job alive; `start` replaces it, and a test that wants to see a job go away
    // must give up this reference first.
    std::shared_ptr<QVUploadUtils> job;
    // The server the API points to.
    testing::FakeServer* api = &server;
};

TEST_F(QVUploadUtilsTest, RegistersThenStoresEveryFileWithItsChecksumAndNoToken) {
    auto files = std::vector{picture(1), picture(2), picture(3)};
    grant({1, 2, 3});
    for (const char* path : {"/store/1", "/store/2", "/store/3"}) {
        // File 2 is refused twice and accepted at the third try, which stays within the allowed
        // failures.
        server.routeUpload(path, path == std::string("/store/2") ? FakeUpload{.failures = 2} : FakeUpload{});
    }
    EXPECT_EQ(finish(start(files)), true);

    // The registration comes first of all requests, because the storage addresses are known only
    // from its answer.
    const auto registration = server.requests().front();
    EXPECT_EQ(registration.path, "/file/upload/");
    EXPECT_EQ(registration.headers.value("Authorization"), "Bearer secret");
    const auto body = nlohmann::json::parse(registration.body);
    ASSERT_EQ(body["files"].size(), 3u);
    EXPECT_EQ(body["files"][1]["id"], -2);
    EXPECT_EQ(body["files"][1]["media_type"], "image/jpeg");
    // An MD5 sum is 16 bytes, which Base64 writes in 24 characters; hexadecimal would take 32. The
    // same text must come back below as the Content-MD5 header.
    EXPECT_EQ(body["files"][1]["md5"].get<std::string>().size(), 24u);
    EXPECT_EQ(body["files"][1]["size"], *files[1]->size);

    // Two refused tries and the accepted one make three PUTs, while the file's counter holds the
    // failures only.
    EXPECT_EQ(puts("/store/2").size(), 3u);
    EXPECT_EQ(files[1]->uploadFailRetry, 2);
    for (int n = 1; n <= 3; ++n) {
        const auto& file = *files[static_cast<std::size_t>(n - 1)];
        const std::string address = server.baseURL() + "/store/" + std::to_string(n);
        // The granted address without its query is what the file keeps, in all three fields.
        EXPECT_EQ(file.url, address);
        EXPECT_EQ(file.thumbnail_url, address);
        EXPECT_EQ(file.uploadURL, address);
        EXPECT_EQ(file.uploadResult, true);
        EXPECT_EQ(puts("/store/" + std::to_string(n)).back().headers.value("Content-Type"), "image/jpeg");
        EXPECT_EQ(puts("/store/" + std::to_string(n)).back().headers.value("Content-MD5"),
                  body["files"][n - 1]["md5"]);
        // The picture is already in the disk cache under its new address, so it can be shown from
        // there without a download.
        EXPECT_TRUE(WebImageManager::sharedInstance().imageCache().diskImageExistsWithKey(address));
    }
}

// The job fails at a file's fourth failure, without waiting for a file still going: that one is
// stopped and written nothing; one stored before keeps its address.
TEST_F(QVUploadUtilsTest, AFileFailingFourTimesFailsTheJobAndStopsTheOthers) {
    auto files = std::vector{picture(1), picture(2), picture(3)};
    grant({1, 2, 3});
    server.routeUpload("/store/1");
    // More refusals than the job has tries, so this file can never succeed.
    server.routeUpload("/store/2", {.failures = 10});
    server.routeUpload("/store/3", {.held = true});
    auto result = start(files);
    // One file must be stored and another still in flight, or the checks on what each keeps after
    // the failure would prove nothing.
    ASSERT_TRUE(world.runUntil([&] { return files[0]->uploadResult == true && !puts("/store/3").empty(); }));
    EXPECT_EQ(finish(result), false);
    // The first try and three retries; the fourth failure is final.
    EXPECT_EQ(puts("/store/2").size(), 4u);
    EXPECT_EQ(files[1]->uploadResult, false);
    EXPECT_FALSE(files[1]->url);
    EXPECT_EQ(files[0]->url, server.baseURL() + "/store/1");
    // The held answer counts as abandoned once the client closes its connection, which shows that
    // the transfer was really cut and not merely ignored.
    ASSERT_TRUE(world.runUntil([&] { return server.heldAnswersAbandoned() == 1; }));
    EXPECT_FALSE(files[2]->url);
}

// Each case starts from a job that would succeed and breaks one thing. `requests` tells how far it
// may get: 0 means it fails before registering, 1 that it registers but sends no file, not even
// the one that is in order.
TEST_F(QVUploadUtilsTest, JobsThatCannotStoreEveryFileFailAsTheyShould) {
    struct Case {
        const char* name;
        std::function<void(QVUploadUtilsTest&, std::vector<std::shared_ptr<QVMediaFile>>&)> setUp;
        std::size_t requests;
        bool tokenExpired;
    };
    const std::vector<Case> cases = {
        {"missing local file",
         [](auto&, auto& files) { files[1]->localURL = "/nonexistent/picture.jpg"; }, 0, false},
        {"local file outside the home",
         [](auto&, auto& files) { files[1]->localURL = "/etc/hostname"; }, 0, false},
        {"registration 401",
         [](auto& test, auto&) {
             test.api->route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":401}})", 401));
         },
         1, true},
        {"registration refused by its code",
         [](auto& test, auto&) {
             test.api->route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":500}})"));
         },
         1, false},
        {"no entry for a file, and a stale address from before",
         [](auto& test, auto& files) {
             // Only file 1 is granted now. File 2 still carries an address from earlier, which
             // must not stand in for the missing entry.
             test.grant({1});
             files[1]->uploadURL = test.api->baseURL() + "/store/2?old";
         },
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case lets the request count start at zero.
        testing::FakeServer fresh;
        testing::useApiServer(fresh);
        api = &fresh;
        auto files = std::vector{picture(1), picture(2)};
        grant({1, 2});
        fresh.routeUpload("/store/1");
        fresh.routeUpload("/store/2");
        c.setUp(*this, files);
        bool expired = false;
        auto token = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [&](const Notification&) { expired = true; });
        EXPECT_EQ(finish(start(files)), false);
        // The return value is left unused, as the next line judges. A message that should come has
        // up to five seconds; where none should, 100 milliseconds give a wrong one the chance to
        // appear.
        world.runUntil([&] { return expired; }, std::chrono::milliseconds(c.tokenExpired ? 5000 : 100));
        EXPECT_EQ(expired, c.tokenExpired);
        EXPECT_EQ(fresh.requestCount(), c.requests);
        EXPECT_TRUE(puts("/store/2").empty());
        job.reset();
        // This must come before the end of the loop body, where the server that `api` points to is
        // destroyed.
        api = &server;
    }
}

TEST_F(QVUploadUtilsTest, TheTimeLimitFailsASlowJobWithoutHoldingOtherAnswers) {
    auto files = std::vector{picture(1)};
    grant({1});
    server.routeUpload("/store/1", {.delay = std::chrono::seconds(20)});
    auto result = start(files, true);
    // The transfer must be under way before the other request is sent, or that one would not be
    // competing with anything.
    ASSERT_TRUE(world.runUntil([&] { return !puts("/store/1").empty(); }));

    server.route("GET", "/other/", FakeResponse::json(R"({"meta":{"code":200}})"));
    std::atomic<bool> other = false;
    RestCall<QVUploadFileResponse>{.request = {.url = NetWorkCore::urlWithPath("/other/")},
                     .completion = [&](const auto&) { other = true; }}
        .send();
    EXPECT_TRUE(world.runUntil([&] { return other.load(); }));
    // The job is still open here, so the failure below can be put down to the time limit.
    EXPECT_EQ(result->load(), -1);

    // Moving the test clock on by the whole limit makes it run out without a real wait.
    world.clock().advance(QVUploadUtils::kTimeLimit);
    EXPECT_EQ(finish(result), false);
}

// A like sent while a post's nine pictures upload is answered while their answers are held:
// the uploads take no more than their share of the service's connections, and the like's
// time-out does not run behind them.
TEST_F(QVUploadUtilsTest, ALikeIsAnsweredWhileAPostsUploadsAreHeld) {
    const auto files = pictures(9);
    grant({1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (int n = 1; n <= 9; ++n) {
        server.routeUpload("/store/" + std::to_string(n), {.held = true});
    }
    auto result = start(files);
    // Only as many uploads as one host may have at a time reach the server; the others wait for a
    // free place. Since nothing is answered, the count stays there.
    ASSERT_TRUE(world.runUntil([&] { return putCount(server) == HTTPSession::kMaxBulkTransfersPerHost; }));

    server.route("POST", "/publish/1/like/", FakeResponse::json(R"({"meta":{"code":200}})"));
    std::atomic<bool> liked = false;
    RestCall<QVUploadFileResponse>{
        .request = {.method = HTTPMethod::POST, .url = NetWorkCore::urlWithPath("/publish/1/like/")},
        .completion = [&](const auto& answer) { liked = answer.success; }}
        .send();
    // The like gets through although no upload has ended, so it does not wait for a place among
    // them.
    EXPECT_TRUE(world.runUntil([&] { return liked.load(); }));
    EXPECT_EQ(putCount(server), HTTPSession::kMaxBulkTransfersPerHost) << "the uploads are still held";
    EXPECT_EQ(result->load(), -1);
}

// Whatever ends a job (its time limit, a file that failed for good, the end of its sign-in)
// stops its transfers: the storage sees the held ones' connections closed, and those that waited
// never go, so a later upload finds the connections free.
TEST_F(QVUploadUtilsTest, AJobThatEndsLeavesNoTransferRunning) {
    const struct {
        const char* name;
        std::function<void(testing::FakeServer& failing)> end;
    } cases[] = {
        {"time limit", [&](auto&) { world.clock().advance(QVUploadUtils::kTimeLimit); }},
        {"a file failed", [](auto& failing) { failing.release(); }},
        {"logout", [](auto&) { GlobalData::sharedInstance().logined.set(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The logout case leaves this false, so each round signs in again and the cases do not
        // depend on their order.
        GlobalData::sharedInstance().logined.set(true);
        testing::FakeServer fresh;
        testing::useApiServer(fresh);
        api = &fresh;
        // File 1 is stored elsewhere, and refused there once let go: its one try fails the job.
        testing::FakeServer failing;
        FakeResponse refused = FakeResponse::json("", 500);
        refused.held = true;
        failing.route("PUT", "/store/1", refused);
        auto files = pictures(9);
        // File 1 begins with its retries used up, so the first refusal is already final.
        files[0]->uploadFailRetry = QVUploadUtils::kMaxRetries;
        // File 1 goes to another server, so the uploads to `fresh` can fill their share while it
        // is in flight too.
        grant({1, 2, 3, 4, 5, 6, 7, 8, 9}, {{1, &failing}});
        for (int n = 2; n <= 9; ++n) {
            fresh.routeUpload("/store/" + std::to_string(n), {.held = true});
        }
        auto result = start(files, true);
        ASSERT_TRUE(world.runUntil([&] {
            // Before the end is triggered the job has all kinds of transfer: running ones, waiting
            // ones and the one that can be made to fail.
            return putCount(fresh) == HTTPSession::kMaxBulkTransfersPerHost && putCount(failing) == 1;
        }));

        c.end(failing);
        EXPECT_EQ(finish(result), false);
        // As many connections must be closed as were open; a smaller number would mean that a
        // transfer outlived its job.
        ASSERT_TRUE(world.runUntil([&] { return fresh.heldAnswersAbandoned() == HTTPSession::kMaxBulkTransfersPerHost; }));
        fresh.routeUpload("/store/later");
        std::atomic<bool> stored = false;
        // This upload goes out without a job and can be answered only if the ended transfers gave
        // up their places.
        QVMediaFileUpload::putFile(fresh.baseURL() + "/store/later?Signature=x", *files[1]->localURL, "image/jpeg",
                                   QVUtils::fileMD5(*files[1]->localURL), [&](bool ok) { stored = ok; });
        EXPECT_TRUE(world.runUntil([&] { return stored.load(); }));
        // The held ones and the later upload add up to this number. A waiting transfer of the
        // ended job that still went out would raise it.
        EXPECT_EQ(putCount(fresh), HTTPSession::kMaxBulkTransfersPerHost + 1) << "none of those waiting went";
        job.reset();
        api = &server;
    }
}

// Once the time limit has ended the job, a transfer still going is the job's no more: stored or
// refused later, it leaves the file as the end found it and is not tried again, so the editor's
// next save starts on files no earlier job still writes.
TEST_F(QVUploadUtilsTest, ATransferEndingAfterTheTimeLimitWritesNothingAndIsNotRetried) {
    // `status` is what the storage finally answers to the late file; the other two are picture
    // numbers, one stored before the limit and one still held when it passes.
    struct Case {
        int status;
        int inTime;
        int late;
    };
    // The rounds share one server, so they use different pictures (1 and 2, then 3 and 4) to keep
    // the PUTs of the first out of the second's count.
    for (const Case& c : {Case{200, 1, 2}, Case{500, 3, 4}}) {
        SCOPED_TRACE(c.status);
        const std::string lateStore = "/store/" + std::to_string(c.late);
        auto files = std::vector{picture(c.inTime), picture(c.late)};
        grant({c.inTime, c.late});
        server.routeUpload("/store/" + std::to_string(c.inTime));
        FakeResponse held = FakeResponse::json("", c.status);
        held.held = true;
        server.route("PUT", lateStore, held);
        auto result = start(files, true);
        ASSERT_TRUE(world.runUntil([&] { return !puts(lateStore).empty() && files[0]->uploadResult == true; }));
        world.clock().advance(QVUploadUtils::kTimeLimit);
        EXPECT_EQ(finish(result), false);

        // The test gives up its own reference and only watches the job. Once the watched pointer
        // expires nothing holds the job any more, so it can no longer write to the files checked
        // below.
        const std::weak_ptr<QVUploadUtils> ended = std::exchange(job, nullptr);
        server.release();
        ASSERT_TRUE(world.runUntil([&] { return ended.expired(); })) << "the late answer has come";
        world.loop().pump();
        const QVMediaFile& unheard = *files[1];
        EXPECT_EQ(unheard.uploadResult, false);
        EXPECT_FALSE(unheard.url);
        EXPECT_FALSE(unheard.thumbnail_url);
        EXPECT_FALSE(unheard.uploadURL);
        // A refusal after the end is not even counted: with status 500 the counter stays at 0,
        // just as with 200.
        EXPECT_EQ(unheard.uploadFailRetry, 0);
        EXPECT_EQ(puts(lateStore).size(), 1u);
        EXPECT_EQ(files[0]->url, server.baseURL() + "/store/" + std::to_string(c.inTime)) << "stored in time";
    }
}

TEST_F(QVUploadUtilsTest, AlbumPicturesAreSentUprightReducedOrAtFullSize) {
    // Stored 800 x 600 and turned a quarter (Exif 6): upright it stands 600 x 800.
    const std::filesystem::path album = world.homeRoot() / "album.jpg";
    testing::writeFile(album, testing::jpegWithOrientation(testing::noiseBitmap(800, 600), 6, 0.95));
    const auto asset = std::make_shared<ALAsset>(album, "assets-library://asset/asset.JPG?id=album");
    for (const int n : {1, 2}) {
        const bool fullSize = n == 2;
        SCOPED_TRACE(fullSize ? "full size" : "reduced");
        // The file must be made in the way the job's flag for original files asks for: n = 1 goes
        // without the flag, n = 2 with it.
        const auto file = fullSize ? QVMediaFile::generateImageMediaFromAssetFileWithOutHandle(asset)
                                   : QVMediaFile::generateImageMediaFromAssetFile(asset);
        file->id = -n;
        grant({n});
        const std::string store = "/store/" + std::to_string(n);
        server.routeUpload(store);
        EXPECT_EQ(finish(start({file}, false, fullSize)), true);

        // Each round adds a registration and one PUT, so the registration is next to last: index 0
        // of 2 requests in the first round, index 2 of 4 in the second.
        const auto registration = nlohmann::json::parse(server.requests().at(server.requestCount() - 2).body);
        const std::string sent = puts(store).at(0).body;
        // The size told at registration must be that of the bytes sent, so the picture has to be
        // in its final form before the job registers it.
        EXPECT_EQ(registration["files"][0]["size"], sent.size());
        EXPECT_EQ(file->size, sent.size());
        const std::optional<Bitmap> pixels = ImageCodec::decode(std::vector<std::uint8_t>(sent.begin(), sent.end()));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(std::pair(pixels->width(), pixels->height()), std::pair(*file->image_width, *file->image_height));
        // The reduced picture keeps its proportions: 600 x 800 times 0.8 is 480 x 640.
        EXPECT_EQ(std::pair(pixels->width(), pixels->height()), fullSize ? std::pair(600, 800) : std::pair(480, 640));
        EXPECT_TRUE(world.context().home().contains(*file->localURL));
    }
}

TEST(QVUploadUtilsAddress, TheAddressIsTheUploadURLBeforeItsSignature) {
    // The second question mark belongs to the signature. The address ends at the first one;
    // cutting at the last would leave part of the query in it.
    EXPECT_EQ(QVUploadUtils::addressOfUploadURL("https://s.example/a/b.jpg?Signature=x?y"),
              "https://s.example/a/b.jpg");
    // An address without a query comes back unchanged.
    EXPECT_EQ(QVUploadUtils::addressOfUploadURL("https://s.example/a/b.jpg"), "https://s.example/a/b.jpg");
}

}  // namespace
}  // namespace quelto
