#include <gtest/gtest.h>

#include "services/FileDownloader.h"
#include "services/FileDownloaderDelegate.h"
#include "support/FakeServer.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::FakeResponse;

class FileDownloaderTest : public testing::WorldTest, public FileDownloaderDelegate {
protected:
    void downloadDidReceiveFirstResponse(const std::string& key) override { reports.push_back("response " + key); }
    void downloadDidReceiveData(const std::string& key, float) override { reports.push_back("data " + key); }
    void downloadDidStopWithError(const std::string& key) override { reports.push_back("error " + key); }
    void downloadDidFinish(const std::string& key, bool success, const std::filesystem::path&) override {
        reports.push_back((success ? "finished " : "failed ") + key);
    }

    void serve(const std::string& path, std::size_t bytes) {
        FakeResponse answer;
        answer.body = std::string(bytes, 'x');
        answer.contentType = "audio/amr";
        server.route("GET", path, answer);
    }

    testing::FakeServer server;
    FileDownloader downloader;
    std::vector<std::string> reports;
};

TEST_F(FileDownloaderTest, LongAnswersFailWithoutAFile) {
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
    EXPECT_NE(std::find(reports.begin(), reports.end(), "error l"), reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), "finished s"), reports.end());
}

}  // namespace
}  // namespace quelto
