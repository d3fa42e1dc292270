/*
 * Downloads bodies from a fake HTTP server and checks both what the downloader tells its delegate
 * and what ends up on disk. The fixture passes itself as the delegate, so callbacks append short
 * strings such as "data c" to one list and the progress fractions to another. A test starts a
 * download, runs the world's loop until a condition holds, and then reads those lists. Routes that
 * hold back part of a body let a test look at a transfer while it is half done; release() lets the
 * rest go.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "services/FileDownloader.h"
#include "services/FileDownloaderDelegate.h"
#include "support/FakeServer.h"
#include "support/TestCertificate.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::FakeResponse;

class FileDownloaderTest : public testing::WorldTest, public FileDownloaderDelegate {
protected:
    void downloadDidReceiveFirstResponse(const std::string& key) override { reports.push_back("response " + key); }
    void downloadDidReceiveData(const std::string& key, float fraction) override {
        reports.push_back("data " + key);
        fractions.push_back(fraction);
    }
    void downloadDidStopWithError(const std::string& key) override { reports.push_back("error " + key); }
    void downloadDidFinish(const std::string& key, bool success, const std::filesystem::path&) override {
        // "failed" comes from this callback and "error" from the one above, so the lists show
        // which of the two ended a download.
        reports.push_back((success ? "finished " : "failed ") + key);
    }

    // Serves `bytes`; with `heldAfter`, the rest of them after that many wait for release().
    void serve(const std::string& path, std::size_t bytes, std::size_t heldAfter = 0) {
        FakeResponse answer;
        answer.body.resize(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            // The cast wraps at 256, so the bytes vary instead of being one repeated value: index
            // 37 gives 259, stored as 3.
            answer.body[i] = static_cast<char>(i * 7);
        }
        answer.contentType = "audio/amr";
        answer.heldAfterBytes = heldAfter;
        server.route("GET", path, answer);
    }

    // The files in the download folder: none half written is ever left there.
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testing::FakeServer server;
    FileDownloader downloader;
    std::vector<std::string> reports;
    std::vector<float> fractions;
    // The lambda runs while the fixture is being constructed. It may use world because that
    // belongs to the base class, which is complete before any member here is initialised.
    const std::filesystem::path folder = [this] {
        const std::filesystem::path path = world.homeRoot() / "downloads";
        std::filesystem::create_directories(path);
        return path;
    }();
};

TEST_F(FileDownloaderTest, ReportsComeAsTheBodyArrivesAndTheFileAppearsWhole) {
    serve("/clip.amr", 100000, 40000);
    const std::filesystem::path file = folder / "clip.amr";
    downloader.download(server.baseURL() + "/clip.amr", file, "c", this);
    // The server stops at 40000 of 100000 bytes, so progress reaches 0.4 and stays there. That
    // leaves a stable moment to check that the destination does not exist yet.
    ASSERT_TRUE(world.runUntil([&] { return !fractions.empty() && fractions.back() >= 0.4f; }));
    EXPECT_EQ(reports.front(), "response c");
    EXPECT_LT(fractions.back(), 1.0f);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(downloader.isDownloading("c"));

    server.release();
    // Waiting on isDownloading() also checks an order: the last report must already be in the list
    // when the key stops counting as downloading.
    ASSERT_TRUE(world.runUntil([&] { return !downloader.isDownloading("c"); }));
    EXPECT_EQ(reports.back(), "finished c");
    EXPECT_EQ(fractions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(testing::readFile(file).size(), 100000u);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"clip.amr"});
}

// A private server's clips download only once its CA is trusted, as the API's is.
TEST_F(FileDownloaderTest, APrivateServersClipsNeedItsCertificateAuthority) {
    testing::TestCertificate certificate;
    testing::FakeServer privateServer(certificate);
    FakeResponse clip;
    clip.body = "#!AMR\n";
    clip.contentType = "audio/amr";
    privateServer.route("GET", "/clip.amr", clip);
    const std::filesystem::path file = folder / "clip.amr";
    for (const char* key : {"untrusted", "trusted"}) {
        downloader.download(privateServer.baseURL() + "/clip.amr", file, key, this);
        ASSERT_TRUE(world.runUntil([&] { return !downloader.isDownloading(key); }));
        // Set at the end of the pass, so the first download runs without the authority and the
        // second with it. The repeat after the second pass has no further download to affect.
        downloader.setExtraCAFile(certificate.certificateFile());
    }
    // The refused connection gives a single error, with no response before it and no "failed"
    // after it. The six-byte body arrives as one data report.
    EXPECT_EQ(reports, (std::vector<std::string>{"error untrusted", "response trusted",
                                                 "data trusted", "finished trusted"}));
    EXPECT_EQ(testing::readFile(file).size(), 6u);
}

TEST_F(FileDownloaderTest, ACancelledDownloadReportsNothingMoreAndLeavesNoFile) {
    serve("/slow.amr", 100000, 40000);
    serve("/next.amr", 1000);
    downloader.download(server.baseURL() + "/slow.amr", folder / "slow.amr", "s", this);
    // Waits for some data first, so that cancel() meets a transfer already under way and not one
    // still connecting.
    ASSERT_TRUE(world.runUntil([&] { return !fractions.empty(); }));
    downloader.cancel("s");
    EXPECT_FALSE(downloader.isDownloading("s"));
    EXPECT_TRUE(filesInFolder().empty());
    // Reports up to here may belong to the cancelled key; from this index on, they must all end in
    // " n".
    const std::size_t heard = reports.size();
    server.release();

    // A later download ends after the cancelled one has been stopped.
    downloader.download(server.baseURL() + "/next.amr", folder / "next.amr", "n", this);
    ASSERT_TRUE(world.runUntil([&] { return !downloader.isDownloading("n"); }));
    // Runs what is still queued on the loop, so that a late report for the cancelled key would
    // land in the list before it is checked.
    world.loop().pump();
    for (std::size_t i = heard; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].ends_with(" n")) << reports[i];
    }
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"next.amr"});
}

TEST_F(FileDownloaderTest, LongAnswersFailWithoutAFile) {
    // The limit is inclusive: a body of exactly 1000 bytes is saved, while 100000 bytes end in an
    // error and no file.
    downloader.setMaximumBytes(1000);
    serve("/small", 1000);
    serve("/large", 100000);
    const std::filesystem::path small = world.homeRoot() / "small";
    const std::filesystem::path large = world.homeRoot() / "large";
    downloader.download(server.baseURL() + "/small", small, "s", this);
    downloader.download(server.baseURL() + "/large", large, "l", this);
    ASSERT_TRUE(world.runUntil([&] { return !downloader.isDownloading("s") && !downloader.isDownloading("l"); }));
    EXPECT_EQ(std::filesystem::file_size(small), 1000u);
    EXPECT_FALSE(std::filesystem::exists(large));
    // Both downloads run at the same time and their reports may interleave, so the lines are
    // searched for and not compared by position.
    EXPECT_NE(std::find(reports.begin(), reports.end(), "error l"), reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), "finished s"), reports.end());
}

}  // namespace
}  // namespace quelto
