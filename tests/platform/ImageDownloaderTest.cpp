/*
 * Loads pictures through the shared image manager from a local fake server, and uses the server's
 * request count to tell a fetched picture from a cached or refused one. Most tests route an
 * answer, start a load through the fixture and turn the main run loop until the completion has
 * been called. Answers routed as held stay open until the server is released, which lets a test
 * look at queued, shared or cancelled downloads midway. Cache and downloader are both reached
 * through the one manager, so a limit set on either also governs the loads made through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/RunLoop.h"
#include "services/ImageCache.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "services/WebImageOperation.h"
#include "support/FakeServer.h"
#include "support/TestCertificate.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::FakeServer;

// What one load came to.
struct DownloadOutcome {
    // Zero means still pending. It counts instead of flagging, so a completion called twice shows
    // as 2.
    int calls = 0;
    // Null both before the answer and after a failed load; calls tells the two apart.
    std::shared_ptr<UIImage> image;
};

class ImageDownloaderTest : public testing::WorldTest {
protected:
    std::string url(const std::string& path) const { return server.baseURL() + path; }

    // The completion shares ownership of the outcome, so a late answer has somewhere to go even if
    // the test dropped its copy. The outcome may already be filled on return, since some loads
    // answer inside the call.
    std::shared_ptr<DownloadOutcome> load(const std::string& path, WebImageOptions options = {}) {
        auto outcome = std::make_shared<DownloadOutcome>();
        // Kept in the order of the loads: a test cancels its first load as operations[0].
        operations.push_back(manager().loadImageWithURL(url(path), options, [outcome](std::shared_ptr<UIImage> image) {
            ++outcome->calls;
            outcome->image = std::move(image);
        }));
        return outcome;
    }

    // A failed ASSERT leaves only this helper and the calling test goes on, so tests that
    // dereference the image assert it themselves.
    void waitFor(const std::shared_ptr<DownloadOutcome>& outcome) {
        ASSERT_TRUE(world.runUntil([&] { return outcome->calls > 0; }));
    }

    static WebImageManager& manager() { return WebImageManager::sharedInstance(); }
    static ImageCache& cache() { return manager().imageCache(); }
    static ImageDownloader& downloader() { return manager().imageDownloader(); }

    // Declared before the operations, so it is destroyed after them.
    FakeServer server;
    std::vector<std::shared_ptr<WebImageOperation>> operations;
};

// The downloader itself, asked in a known order: the image manager's disk lookup before it answers
// in any order.
TEST_F(ImageDownloaderTest, NeverMoreThanTwoDownloadsAtOnceAndLowPriorityGoesLast) {
    EXPECT_EQ(downloader().maxConcurrentDownloads(), 2);
    struct Downloaded {
        // Guards images alone; count is atomic so that the wait below can poll it without the
        // lock.
        std::mutex mutex;
        std::vector<std::shared_ptr<UIImage>> images;
        std::atomic<long> count{0};
    };
    const auto downloaded = std::make_shared<Downloaded>();
    std::vector<ImageDownloader::Token> tokens;
    // The low-priority address stands third, not last, so plain queue order would request it in
    // the second round and fail the test.
    for (const auto& [path, lowPriority] : std::vector<std::pair<std::string, bool>>{
             {"/a.png", false}, {"/b.png", false}, {"/c.png", true}, {"/d.png", false}, {"/e.png", false}}) {
        // The last argument holds the answer until release(), so two downloads fill both places
        // while the others queue.
        server.route("GET", path, testing::pictureAnswer(8, 8, true));
        tokens.push_back(downloader().downloadImageWithURL(url(path), lowPriority, [downloaded](auto image, const auto&) {
            std::lock_guard lock(downloaded->mutex);
            downloaded->images.push_back(std::move(image));
            // Raised after the image is stored: once count reaches the expected number, that many
            // images are in the list.
            ++downloaded->count;
        }));
    }
    // Totals after each round: a and b make 2, d and e make 4, and c alone makes 5.
    for (const std::size_t expected : {2u, 4u, 5u}) {
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == expected; }));
        EXPECT_LE(downloader().currentDownloadCount(), 2);
        EXPECT_EQ(server.requestCount(), expected);
        server.release();
        ASSERT_TRUE(world.runUntil([&] { return downloaded->count.load() == static_cast<long>(expected); }));
    }
    EXPECT_EQ(server.requests().back().path, "/c.png");
    std::lock_guard lock(downloaded->mutex);
    for (const auto& image : downloaded->images) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, 8);
    }
}

TEST_F(ImageDownloaderTest, MemoryCacheStaysUnderItsCostLimitWhileTheDiskKeepsEverything) {
    EXPECT_EQ(cache().maxMemoryCost(), 10'485'760u);
    const std::size_t cost = 100 * 100 * 4;
    // Each picture costs 40,000, so the limit is 140,000: three fit at 120,000, while a fourth
    // would make 160,000.
    cache().setMaxMemoryCost(3 * cost + cost / 2);
    const std::vector<std::string> paths = {"/1.png", "/2.png", "/3.png", "/4.png", "/5.png"};
    for (const std::string& path : paths) {
        server.route("GET", path, testing::pictureAnswer(100, 100));
        waitFor(load(path));
        EXPECT_LE(cache().memoryCost(), cache().maxMemoryCost());
    }
    // The fourth and fifth loads each push one picture out of memory. The first is gone and the
    // newest stays, while all five remain on disk.
    EXPECT_EQ(cache().memoryCount(), 3u);
    EXPECT_EQ(cache().imageFromMemoryCacheForKey(url("/1.png")), nullptr);
    EXPECT_NE(cache().imageFromMemoryCacheForKey(url("/5.png")), nullptr);
    for (const std::string& path : paths) {
        EXPECT_TRUE(manager().cachedImageExistsForURL(url(path))) << path;
    }

    // A picture costing more than the whole limit is kept on disk only.
    server.route("GET", "/big.png", testing::pictureAnswer(200, 200));
    // 200 x 200 x 4 is 160,000, over the 140,000 limit even with the memory cache empty.
    waitFor(load("/big.png"));
    EXPECT_EQ(cache().imageFromMemoryCacheForKey(url("/big.png")), nullptr);
    EXPECT_TRUE(cache().diskImageExistsWithKey(url("/big.png")));
    EXPECT_LE(cache().memoryCost(), cache().maxMemoryCost());

    // Lowering the limit evicts at once, without waiting for the next load. A cost equal to the
    // limit still fits, so one picture of 40,000 stays.
    cache().setMaxMemoryCost(cost);
    EXPECT_EQ(cache().memoryCount(), 1u);
}

TEST_F(ImageDownloaderTest, APictureComesFromMemoryThenFromDiskWithoutAnotherDownload) {
    server.route("GET", "/p.png", testing::pictureAnswer(10, 20));
    waitFor(load("/p.png"));
    ASSERT_EQ(server.requestCount(), 1u);

    const auto fromMemory = load("/p.png");
    EXPECT_EQ(fromMemory->calls, 1) << "a memory hit answers at once";

    // Only memory is emptied, which leaves the disk copy as the one source besides the server.
    cache().clearMemory();
    const auto fromDisk = load("/p.png");
    // The disk lookup answers later, through the run loop, so nothing has been called yet.
    EXPECT_EQ(fromDisk->calls, 0);
    waitFor(fromDisk);
    ASSERT_TRUE(fromDisk->image);
    EXPECT_EQ(fromDisk->image->size().height, 20);
    EXPECT_EQ(server.requestCount(), 1u);
    // A picture found on disk is put back into memory.
    EXPECT_EQ(cache().memoryCount(), 1u);
}

// A private server's pictures load only once its CA is trusted, as the API's is.
TEST_F(ImageDownloaderTest, APrivateServersPicturesNeedItsCertificateAuthority) {
    testing::TestCertificate certificate;
    FakeServer privateServer(certificate);
    privateServer.route("GET", "/p.png", testing::pictureAnswer(6, 8));
    const std::string address = privateServer.baseURL() + "/p.png";
    // The fixture's load() puts its own server's address before the path, so this server needs a
    // loader of its own.
    const auto loadPrivate = [&](WebImageOptions options) {
        auto outcome = std::make_shared<DownloadOutcome>();
        operations.push_back(manager().loadImageWithURL(
            address, options, [outcome](std::shared_ptr<UIImage> image) {
                ++outcome->calls;
                outcome->image = std::move(image);
            }));
        waitFor(outcome);
        return outcome->image;
    };
    // Has to run before the CA file is set. The failure is also remembered for the address, which
    // is why the next load passes retryFailed.
    EXPECT_EQ(loadPrivate({}), nullptr);
    downloader().setExtraCAFile(certificate.certificateFile());
    const auto picture = loadPrivate({.retryFailed = true});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size().height, 8);
}

TEST_F(ImageDownloaderTest, FailedAddressesAreTriedAgainOnlyWhenAsked) {
    FakeResponse text = FakeResponse::json("{}");
    server.route("GET", "/text", text);
    // Two kinds of failure: an address with no route, and an answer that arrives but is no
    // picture.
    for (const char* path : {"/missing.png", "/text"}) {
        const auto first = load(path);
        waitFor(first);
        EXPECT_EQ(first->image, nullptr) << path;
    }
    ASSERT_EQ(server.requestCount(), 2u);

    // No wait here: a remembered failure answers null inside the call and sends no request.
    const auto skipped = load("/missing.png");
    EXPECT_EQ(skipped->calls, 1);
    EXPECT_EQ(skipped->image, nullptr);
    EXPECT_EQ(server.requestCount(), 2u);

    // The address would now succeed, so the retry shows that the request really goes out again.
    server.route("GET", "/missing.png", testing::pictureAnswer(4, 4));
    const auto retried = load("/missing.png", {.retryFailed = true});
    waitFor(retried);
    EXPECT_NE(retried->image, nullptr);
    EXPECT_EQ(server.requestCount(), 3u);
}

// The header declares 65,000 x 65,000, over four billion pixels. The refusal must still call the
// completion, or the wait below fails.
TEST_F(ImageDownloaderTest, AFewBytesDeclaringAHugePictureEndTheLoadWithoutOne) {
    const std::vector<std::uint8_t> hostile =
        testing::withDeclaredSize(ImageCodec::encodePNG(testing::noiseBitmap(4, 4)), 65000, 65000);
    FakeResponse answer;
    answer.body.assign(hostile.begin(), hostile.end());
    answer.contentType = "image/png";
    server.route("GET", "/huge.png", answer);
    const auto outcome = load("/huge.png");
    waitFor(outcome);
    EXPECT_EQ(outcome->image, nullptr);
}

// A picture followed by more bytes than any picture needs: the answer is not taken in whole.
TEST_F(ImageDownloaderTest, AnAnswerLongerThanAnyPictureEndsTheLoadWithoutOne) {
    FakeResponse answer = testing::pictureAnswer(8, 8);
    const std::size_t picture = answer.body.size();
    // One byte over the limit, with the picture itself whole at the front, so its length is the
    // only reason to refuse it.
    answer.body.resize(ImageDownloader::kMaxImageBytes + 1, '\0');
    server.route("GET", "/padded.png", answer);
    // The counterpart: the same picture with 1,024 zero bytes after it, which shows that padding
    // alone does not fail a load.
    answer.body.resize(picture + 1024, '\0');
    server.route("GET", "/short.png", answer);
    const auto padded = load("/padded.png");
    waitFor(padded);
    EXPECT_EQ(padded->image, nullptr);
    const auto shortOne = load("/short.png");
    waitFor(shortOne);
    EXPECT_NE(shortOne->image, nullptr) << "the same picture with fewer bytes after it loads";
}

TEST_F(ImageDownloaderTest, CancelledLoadsAreNeverCalledAndAWaitingDownloadIsDropped) {
    // With a single place, the second address has to queue behind the first.
    downloader().setMaxConcurrentDownloads(1);
    server.route("GET", "/running.png", testing::pictureAnswer(4, 4, true));
    server.route("GET", "/waiting.png", testing::pictureAnswer(4, 4));
    const auto running = load("/running.png");
    const auto sharing = load("/running.png");
    const auto waiting = load("/waiting.png");
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    // Index 0 is the running load and 2 the waiting one. Index 1 still wants the shared download,
    // so cancelling 0 must not stop it.
    operations[0]->cancel();
    operations[2]->cancel();

    server.release();
    waitFor(sharing);
    EXPECT_NE(sharing->image, nullptr) << "loads of one address share the download";
    EXPECT_EQ(downloader().currentDownloadCount(), 0) << "the cancelled waiting download never started";
    // Gives any completion still queued its chance to run, or the zero counts below would prove
    // little.
    world.loop().pump();
    EXPECT_EQ(running->calls, 0);
    EXPECT_EQ(waiting->calls, 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

// Each load that listens hears the shared download's bytes on the main thread before its end;
// a cancelled one hears nothing more.
TEST_F(ImageDownloaderTest, LoadsHearTheDownloadsProgressOnTheMainThreadBeforeTheirEnd) {
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(testing::redBlueBitmap(64, 64));
    FakeResponse answer;
    answer.body.assign(png.begin(), png.end());
    answer.contentType = "image/png";
    // Half the body goes out and the rest waits for release(), so progress can be seen while the
    // download is surely unfinished.
    answer.heldAfterBytes = png.size() / 2;
    server.route("GET", "/slow.png", answer);
    struct Heard {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        bool offMainThread = false;
        bool afterTheEnd = false;
    };
    const auto listen = [&](const std::shared_ptr<Heard>& heard, const std::shared_ptr<DownloadOutcome>& outcome) {
        operations.push_back(manager().loadImageWithURL(
            url("/slow.png"), {},
            [outcome](std::shared_ptr<UIImage> image) {
                ++outcome->calls;
                outcome->image = std::move(image);
            },
            [heard, outcome, mainLoop = &world.loop()](std::uint64_t received, std::uint64_t expected) {
                // Both flags stay set once raised, so one wrong report among many is not lost.
                heard->offMainThread = heard->offMainThread || !mainLoop->isCurrent();
                heard->afterTheEnd = heard->afterTheEnd || outcome->calls > 0;
                heard->reports.emplace_back(received, expected);
            }));
    };
    const auto heard = std::make_shared<Heard>();
    const auto outcome = std::make_shared<DownloadOutcome>();
    listen(heard, outcome);
    const auto cancelledHeard = std::make_shared<Heard>();
    // Nothing but the callbacks holds this outcome; the test looks only at the reports.
    listen(cancelledHeard, std::make_shared<DownloadOutcome>());

    ASSERT_TRUE(world.runUntil([&] {
        return !heard->reports.empty() && heard->reports.back().first == png.size() / 2;
    }));
    EXPECT_EQ(heard->reports.back().second, png.size());
    operations[1]->cancel();
    // Taken right after the cancel, as the number that must not grow.
    const std::size_t cancelledReports = cancelledHeard->reports.size();
    server.release();
    waitFor(outcome);
    ASSERT_TRUE(outcome->image);
    EXPECT_LE(heard->reports.back().first, png.size());
    EXPECT_FALSE(heard->offMainThread);
    EXPECT_FALSE(heard->afterTheEnd);
    world.loop().pump();
    EXPECT_EQ(cancelledHeard->reports.size(), cancelledReports);
}

TEST_F(ImageDownloaderTest, AnImageViewShowsThePlaceholderUntilItsPictureArrives) {
    server.route("GET", "/v.png", testing::pictureAnswer(6, 3, true));
    auto view = std::make_shared<UIImageView>();
    auto placeholder = UIImage::imageNamed("placeholder");
    view->setImageWithURL(url("/v.png"), placeholder);
    EXPECT_EQ(view->image(), placeholder);
    // The request must have reached the server before release(), which lets go the answer held
    // there.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return view->image() != placeholder; }));
    EXPECT_EQ(view->image()->size().width, 6);

    // Without an address the placeholder replaces the picture shown before.
    view->setImageWithURL(std::nullopt, placeholder);
    EXPECT_EQ(view->image(), placeholder);

    // A view that goes before its picture arrives is left alone.
    server.route("GET", "/gone.png", testing::pictureAnswer(6, 3, true));
    view->setImageWithURL(url("/gone.png"), placeholder);
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 2; }));
    view.reset();
    server.release();
    // The download ends with its view already destroyed; the pump then runs whatever delivery is
    // still queued, which must not touch the view.
    ASSERT_TRUE(world.runUntil([&] { return downloader().currentDownloadCount() == 0; }));
    world.loop().pump();
}

}  // namespace
}  // namespace quelto
