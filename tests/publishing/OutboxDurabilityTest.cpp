// The outbox against a real process ending: a publishing program is killed at random points
// while the server holds every creation answer, and a fresh start of the send queue on the same
// home must list every post it accepted, once, with its text and picture, a picture vote with
// its album pictures found again, a blog made by the editor's steps with its album pictures
// and its voice clip.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/AppHome.h"
#include "people/QVUser.h"
#include "programs/PublishingChildFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "services/ALAssetsLibrary.h"
#include "services/Reachability.h"
#include "support/ChildProcess.h"
#include "support/RestTest.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::FakeResponse;

constexpr int kSeries = 10;
constexpr int kRunsPerSeries = 5;  // on one home, so later runs also restore the outbox
constexpr int kPostsPerRun = 4;

class OutboxDurabilityTest : public testing::RestTest {
protected:
    OutboxDurabilityTest() {
        server.route("POST", "/file/upload/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":-1,"url":")" + server.baseURL() +
                                        R"(/store/1?sig=1"},{"id":-2,"url":")" + server.baseURL() +
                                        R"(/store/2?sig=1"}]})"));
        server.routeUpload("/store/1");
        server.routeUpload("/store/2");
        FakeResponse held = FakeResponse::json(R"({"meta":{"code":200},"data":{"id":1}})");
        held.held = true;
        server.route("POST", "/publish/", held);
        server.route("POST", "/vote/", held);
        ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
        for (int n = 1; n <= 2; ++n) {
            testing::writeFile(ALAssetsLibrary::albumFolder() / ("option-" + std::to_string(n) + ".jpg"),
                               ImageCodec::encodeJPEG(testing::noiseBitmap(40, 30, n), 0.9));
        }
        auto user = std::make_shared<QVUser>();
        user->id = 42;
        GlobalData::sharedInstance().setUser(user);
        // The fresh start only lists the outbox: its sends fail at once and write nothing new.
        Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    }

    // Runs the program until the kill point: after `lines` accepted posts and `jitter` more.
    std::map<std::string, std::string> runAndKill(int run, int lines, std::chrono::microseconds jitter) {
        ChildProcess child({QUELTO_PUBLISHING_CHILD, world.homeRoot().string(), server.baseURL(),
                            std::to_string(run), std::to_string(kPostsPerRun)});
        std::map<std::string, std::string> accepted;  // uuid to its file, as fileLine() writes it
        while (static_cast<int>(accepted.size()) < lines) {
            const std::optional<std::string> line = child.readLine(20s);
            if (!line) {
                ADD_FAILURE() << "run " << run << " ended after " << accepted.size() << " posts";
                break;
            }
            const std::size_t tab = line->find('\t', 9);
            accepted[line->substr(9, tab - 9)] = line->substr(tab + 1);
        }
        std::this_thread::sleep_for(jitter);  // where the kill lands, not a wait for anything
        child.stop(SIGKILL);
        // Lines written just before the kill count too.
        while (std::optional<std::string> line = child.readLine(0ms)) {
            const std::size_t tab = line->find('\t', 9);
            accepted[line->substr(9, tab - 9)] = line->substr(tab + 1);
        }
        server.release();
        return accepted;
    }

    // The posts a fresh start lists, by uuid; a uuid listed twice fails.
    std::map<std::string, std::shared_ptr<QVPublishAtom>> freshStartListing() {
        QVDBManager::sharedInstance().initWithCurrentUserDB();
        std::map<std::string, std::shared_ptr<QVPublishAtom>> listed;
        std::set<std::int64_t> ids;
        for (const auto& atom : QVPublishManager::sharedInstance().getPublishArray().allObjects()) {
            EXPECT_TRUE(listed.emplace(atom->uuid.value_or(""), atom).second) << "listed twice: " << *atom->uuid;
            EXPECT_TRUE(ids.insert(atom->id).second) << "two posts share the id " << atom->id;
        }
        QVPublishManager::sharedInstance().clean();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        return listed;
    }

    void startNewSeries() {
        const std::filesystem::path documents = world.context().home().documents();
        std::filesystem::remove_all(documents / "DataBase");
        std::filesystem::remove_all(documents / "Camera_Cache");
    }
};

// The text the program gives the post with this uuid, "R<run>-<n>".
std::string textOf(const std::string& uuid) { return "第" + uuid.substr(uuid.find('-') + 1) + "条 " + uuid; }

// The post as the program accepted it: its text, and its picture readable where it was, or its
// vote options' album pictures found again, so that it can be sent.
void expectAsAccepted(const QVPublishAtom& atom, const std::string& uuid, const std::string& file) {
    EXPECT_EQ(atom.text_content, textOf(uuid));
    EXPECT_EQ(testing::publishingChildFileOf(atom), file) << uuid;
    if (file.starts_with("blog:")) {
        ASSERT_EQ(atom.getMultiImagesAtom().size(), 2u) << uuid;
        for (const auto& picture : atom.getMultiImagesAtom()) {
            EXPECT_TRUE(picture->asset) << uuid << " lost its album picture";
        }
        const auto clip = atom.getSingleAudioAtom();
        ASSERT_TRUE(clip && clip->localURL) << uuid;
        EXPECT_TRUE(std::filesystem::exists(*clip->localURL)) << uuid << " lost its voice clip";
    } else if (file.starts_with("album:")) {
        ASSERT_TRUE(atom.options && atom.options->size() == 2) << uuid;
        for (const auto& option : *atom.options) {
            EXPECT_TRUE(option->media_files->asset) << uuid << " lost its album picture";
        }
    } else if (file != "-") {
        const std::optional<Bitmap> pixels = ImageCodec::decodeFile(file);
        ASSERT_TRUE(pixels) << uuid;
        EXPECT_EQ(pixels->width(), 40);
    }
}

TEST_F(OutboxDurabilityTest, EveryAcceptedPostSurvivesAKillOnceWithItsTextAndPicture) {
    std::mt19937 random(20261212);
    int run = 0;
    for (int series = 0; series < kSeries; ++series) {
        startNewSeries();
        std::map<std::string, std::string> mustSurvive;
        for (int step = 0; step < kRunsPerSeries; ++step, ++run) {
            const int lines = static_cast<int>(random() % (kPostsPerRun + 1));
            const std::map<std::string, std::string> accepted =
                runAndKill(run, lines, std::chrono::microseconds(random() % 3000));
            mustSurvive.insert(accepted.begin(), accepted.end());
            const auto listed = freshStartListing();
            for (const auto& [uuid, file] : mustSurvive) {
                const auto found = listed.find(uuid);
                ASSERT_NE(found, listed.end()) << "run " << run << " lost " << uuid;
                expectAsAccepted(*found->second, uuid, file);
            }
            // A post listed but not yet reported may only be the one the kill interrupted;
            // from now on it must survive too.
            for (const auto& [uuid, atom] : listed) {
                if (!mustSurvive.contains(uuid)) {
                    EXPECT_EQ(uuid, "R" + std::to_string(run) + "-" + std::to_string(accepted.size()));
                    mustSurvive[uuid] = testing::publishingChildFileOf(*atom);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quelto
