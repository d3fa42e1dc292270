/*
 * Plays voice clips through AudioManager and checks the broadcasts it sends, the files it leaves
 * and the sounds still running. Local clips are tone AMR files written by the test, and remote
 * ones come from a fake HTTP server. A clip without a usable WAV is converted after playAudio has
 * returned, so a test starts a play, runs the world until a broadcast or log line shows up, and
 * only then checks the rest. Progress and the end of a clip follow the world's clock, which the
 * tests move by hand. The last tests cover a world that ends during a conversion and the file
 * names AudioFilePaths derives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>

#include "VoiceTestSupport.h"
#include "core/GlobalData.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/AudioFilePaths.h"
#include "media/AudioManager.h"
#include "media/ChimeDeck.h"
#include "media/QVMediaFile.h"
#include "services/UIApplication.h"
#include "services/WaveFile.h"
#include "support/FakeServer.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// Binary mode keeps the AMR bytes unchanged. A file that cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class AudioPlaybackTest : public testing::WorldTest {
protected:
    std::filesystem::path records() const { return *AudioFilePaths::recordFolder(); }
    std::filesystem::path downloads() const { return *AudioFilePaths::downloadFolder(); }

    // A recorded clip of `seconds` in the record folder.
    std::shared_ptr<QVMediaFile> localClip(std::int64_t id, double seconds) {
        // Other tests rely on this name: they look for clip1.wav beside it and for "clip11.amr" in
        // the log.
        const std::filesystem::path amr = records() / ("clip" + std::to_string(id) + ".amr");
        testing::writeToneAMR(amr, static_cast<std::size_t>(seconds * WaveFile::kSampleRate));
        auto media = testing::clip(id);
        media->localURL = amr.string();
        return media;
    }

    // A clip served by the fake server under `path`.
    std::shared_ptr<QVMediaFile> servedClip(std::int64_t id, const std::string& path, bool held = false) {
        // Each served clip writes over the same source file, which does no harm because its bytes
        // are copied into the answer at once.
        const std::filesystem::path source = world.homeRoot() / "served.amr";
        // 8000 samples make one second, the duration expected of the converted WAV.
        testing::writeToneAMR(source, 8000);
        FakeResponse answer;
        answer.body = fileText(source);
        answer.contentType = "audio/amr";
        // A held answer is not sent until server.release(), which keeps a download open for as
        // long as a test needs.
        answer.held = held;
        server.route("GET", path, answer);
        auto media = testing::clip(id);
        media->url = server.baseURL() + path;
        return media;
    }

    AudioManager& manager = AudioManager::sharedInstance();
    testing::VoiceBroadcasts broadcasts;
    testing::FakeServer server;
};

TEST_F(AudioPlaybackTest, SwitchingClipsStopsTheFirstBeforeTheSecondStarts) {
    const auto a = localClip(1, 2);
    const auto b = localClip(2, 1);
    manager.playAudio(a);
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_PLAY_START_ 1"); }));
    // The first progress broadcast comes before the start, so waiting for the start means both
    // have arrived.
    EXPECT_EQ(broadcasts.seen(), (std::vector<std::string>{"_AMN_PLAY_PROGRESS_ 1", "_AMN_PLAY_START_ 1"}));
    EXPECT_TRUE(UIApplication::sharedApplication().isIdleTimerDisabled());
    world.clock().advance(700ms);  // ticks at 0.2, 0.4 and 0.6 s of 2 s
    // The clock stands at 0.7 s, but the last tick was at 0.6 s: 0.6 / 2 = 0.3, not 0.35.
    EXPECT_NEAR(*a->progress, 0.3, 0.001);

    broadcasts.clear();
    manager.playAudio(b);
    // Checked without running the world: the first clip stops inside playAudio, while the second
    // still has to be converted.
    EXPECT_EQ(broadcasts.seen(), std::vector<std::string>{"_AMN_PLAY_STOP_ 1"});
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_PLAY_START_ 2"); }));
    EXPECT_EQ(broadcasts.seen(), (std::vector<std::string>{"_AMN_PLAY_STOP_ 1", "_AMN_PLAY_PROGRESS_ 2",
                                                           "_AMN_PLAY_START_ 2"}));
    EXPECT_EQ(*b->progress, 0.0);
    EXPECT_EQ(manager.playList().size(), 1u);

    broadcasts.clear();
    // The second clip is one second long, so this plays it to its end, and the end must clean up
    // just as a stop does.
    world.clock().advance(1s);
    EXPECT_EQ(broadcasts.seen().back(), "_AMN_PLAY_STOP_ 2");
    EXPECT_FALSE(UIApplication::sharedApplication().isIdleTimerDisabled());
    EXPECT_TRUE(ChimeDeck::sharedManager().currentSounds().empty());
}

TEST_F(AudioPlaybackTest, EmptyWAVBesideItsAMRIsMadeAgain) {
    const auto a = localClip(1, 1);
    const std::filesystem::path wav = records() / "clip1.wav";
    // Leaves a file of zero bytes. If its mere existence counted as a finished conversion, the
    // clip would have nothing to play.
    std::ofstream(wav).close();
    manager.playAudio(a);
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_PLAY_START_ 1"); }));
    EXPECT_DOUBLE_EQ(*WaveFile::duration(wav), 1.0);
}

TEST_F(AudioPlaybackTest, LocalCopiesThatCannotPlayReportAnError) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // clip is played.
    std::ofstream(records() / "broken.amr") << "not an AMR file";
    const std::filesystem::path outside = world.homeRoot() / "outside.amr";
    // This is a proper AMR file, so its refusal must come from where it lies and not from its
    // contents.
    testing::writeToneAMR(outside, 8000);
    struct Case {
        const char* name;
        std::string localURL;
        std::filesystem::path mustNotExist;
    };
    // The last path starts with the record folder and then climbs out of it, so comparing only the
    // beginning of the path would accept it.
    const Case cases[] = {
        {"no magic", (records() / "broken.amr").string(), records() / "broken.wav"},
        {"outside the voice folders", outside.string(), world.homeRoot() / "outside.wav"},
        {"escaping by ..", (records() / ".." / ".." / ".." / "outside.amr").string(), world.homeRoot() / "outside.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        broadcasts.clear();
        auto media = testing::clip(9);
        media->localURL = c.localURL;
        manager.playAudio(media);
        ASSERT_TRUE(world.runUntil([&] { return !broadcasts.seen().empty(); }));
        // The whole list is compared: no progress or start may come before the error.
        EXPECT_EQ(broadcasts.seen(), std::vector<std::string>{"_AMN_PLAY_ERROR_ 9"});
        EXPECT_TRUE(manager.playList().empty());
        EXPECT_FALSE(std::filesystem::exists(c.mustNotExist));
    }
}

TEST_F(AudioPlaybackTest, ClipIsDownloadedConvertedAndPlayed) {
    // The second address has no ".amr": its WAV must not overwrite the download.
    for (const std::string path : {"/clips/voice.amr", "/clips/voice2"}) {
        SCOPED_TRACE(path);
        broadcasts.clear();
        const auto media = servedClip(5, path);
        manager.playAudio(media);
        // Set before playAudio returns, while the download is still under way.
        EXPECT_EQ(media->downloadUUID, media->url);
        ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_DOWNLOAD_STOP_ 5"); }));
        // The sound starts before the download's stop is broadcast, so waiting for that stop
        // covers the whole sequence.
        EXPECT_EQ(broadcasts.seen(),
                  (std::vector<std::string>{"_AMN_DOWNLOAD_START_ 5", "_AMN_DOWNLOAD_PROGRESS_ 5", "_AMN_PLAY_PROGRESS_ 5",
                                            "_AMN_PLAY_START_ 5", "_AMN_DOWNLOAD_STOP_ 5"}));
        const std::filesystem::path name = std::filesystem::path(path).filename();
        // The downloaded AMR is gone after the conversion; only its WAV stays in the folder.
        EXPECT_FALSE(std::filesystem::exists(downloads() / name));
        EXPECT_DOUBLE_EQ(*WaveFile::duration(AudioFilePaths::wavPathFor(downloads() / name)), 1.0);
        EXPECT_EQ(ChimeDeck::sharedManager().currentSounds().size(), 1u);

        // Played again, it comes from the disk.
        broadcasts.clear();
        manager.playAudio(media);
        // No run of the world is needed here: with the WAV on disk the clip starts inside the
        // call.
        EXPECT_EQ(broadcasts.seen().back(), "_AMN_PLAY_START_ 5");
        // The server counts over both rounds of the loop, so one request after the first and two
        // after the second mean that playing again added none.
        EXPECT_EQ(server.requests().size(), path == "/clips/voice.amr" ? 1u : 2u);
        // Stopping here keeps this clip's stop out of the broadcasts the next round compares.
        manager.stopAudio();
    }
}

TEST_F(AudioPlaybackTest, APlayDuringADownloadCancelsIt) {
    const auto slow = servedClip(5, "/clips/slow.amr", true);
    manager.playAudio(slow);
    // Waits until the request has reached the server, so the next play meets a download that is
    // really in flight.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    manager.playAudio(localClip(6, 1));
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_PLAY_START_ 6"); }));
    server.release();

    // A later download from the same server ends after the cancelled one was answered.
    manager.playAudio(servedClip(7, "/clips/next.amr"));
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_DOWNLOAD_STOP_ 7"); }));
    // The broadcasts are not cleared in this test, so this covers the time before the cancellation
    // as well as after it.
    EXPECT_FALSE(broadcasts.contains("_AMN_DOWNLOAD_START_ 5"));
    EXPECT_FALSE(std::filesystem::exists(downloads() / "slow.amr"));
    EXPECT_FALSE(std::filesystem::exists(downloads() / "slow.wav"));
}

TEST_F(AudioPlaybackTest, FailedDownloadReportsAnError) {
    auto media = testing::clip(8);
    // No route is set for this path, so the server has no clip to give.
    media->url = server.baseURL() + "/clips/missing.amr";
    manager.playAudio(media);
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_DOWNLOAD_ERROR_ 8"); }));
    EXPECT_FALSE(broadcasts.contains("_AMN_PLAY_START_ 8"));
}

TEST_F(AudioPlaybackTest, StopWithNothingPlayingOnlyAllowsTheIdleTimer) {
    // Set by hand, so the flag is seen to be cleared even though no playback had set it.
    UIApplication::sharedApplication().setIdleTimerDisabled(true);
    manager.stopAudio();
    EXPECT_TRUE(broadcasts.seen().empty());
    EXPECT_FALSE(UIApplication::sharedApplication().isIdleTimerDisabled());
}

TEST_F(AudioPlaybackTest, ConversionLeavesTheMainThreadFree) {
    const auto a = localClip(1, 1);
    manager.playAudio(a);
    // Straight after the call there is no broadcast and no entry: a clip joins the play list only
    // once its conversion is done.
    EXPECT_TRUE(broadcasts.seen().empty());
    EXPECT_TRUE(manager.playList().empty());
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_PLAY_START_ 1"); }));
    EXPECT_EQ(manager.playList().size(), 1u);

    // Its WAV is kept: the next play starts at once.
    manager.playAudio(a);
    EXPECT_EQ(broadcasts.seen().back(), "_AMN_PLAY_START_ 1");
}

TEST_F(AudioPlaybackTest, APlayLeftBehindDuringItsConversionIsDropped) {
    // Signed in first, so that the sign-out case is a real change of the value.
    GlobalData::sharedInstance().logined.set(true);
    // The action in meanwhile runs after playAudio has returned and before the world runs again,
    // so it falls within the conversion. Only the newer play leaves a sound behind.
    struct Case {
        const char* name;
        std::int64_t id;
        std::function<void()> meanwhile;
        std::size_t soundsAfter;
    };
    // The sign-out is not undone, so a case placed after it would start signed out.
    const Case cases[] = {
        {"a newer play", 11, [&] { manager.playAudio(localClip(12, 1)); }, 1},
        {"a stop", 13, [&] { manager.stopAudio(); }, 0},
        {"a sign-out", 14, [&] { GlobalData::sharedInstance().logined.set(false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the clip the previous case may have left playing. It comes before the clear, so
        // that its stop broadcast is thrown away too.
        manager.stopAudio();
        broadcasts.clear();
        const auto media = localClip(c.id, 1);
        manager.playAudio(media);
        c.meanwhile();
        // A dropped conversion sends no broadcast, so the log line is the only sign that it has
        // ended.
        const std::string dropped = "voice conversion of clip" + std::to_string(c.id) + ".amr dropped";
        // The sound count is awaited as well, because the newer clip's conversion may finish after
        // the dropped one.
        ASSERT_TRUE(world.runUntil([&] {
            return world.logContains(dropped) && ChimeDeck::sharedManager().currentSounds().size() == c.soundsAfter;
        }));
        EXPECT_FALSE(broadcasts.contains("_AMN_PLAY_START_ " + std::to_string(c.id)));
        EXPECT_FALSE(broadcasts.contains("_AMN_PLAY_ERROR_ " + std::to_string(c.id)));
        for (const auto& entry : manager.playList()) {
            EXPECT_NE(entry, media);
        }
    }
}

TEST_F(AudioPlaybackTest, ClipsAreTheSameOnlyByTheirWholeIds) {
    struct Case {
        std::optional<std::int64_t> a;
        std::optional<std::int64_t> b;
        bool same;
    };
    // Cut to 32 bits, (1 << 32) + 5 becomes 5 and -(1 << 32) - 1 becomes -1, so comparing ids as
    // 32-bit values would wrongly match both pairs. A missing id equals nothing, neither another
    // missing one nor 0.
    const Case cases[] = {
        {5, 5, true},
        {(std::int64_t{1} << 32) + 5, 5, false},
        {-(std::int64_t{1} << 32) - 1, -1, false},
        {std::nullopt, std::nullopt, false},
        {std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        QVMediaFile a;
        QVMediaFile b;
        a.id = c.a;
        b.id = c.b;
        // The -7 only labels a missing id in the failure message.
        EXPECT_EQ(AudioManager::sameClip(a, b), c.same) << c.a.value_or(-7) << " " << c.b.value_or(-7);
    }
}

// Owns its world instead of using the fixture, so that it can end the world in the middle of the
// test.
TEST(AudioPlaybackEndTest, AWorldEndingDuringAConversionEndsCleanly) {
    auto world = std::make_unique<testing::TestWorld>();
    const std::filesystem::path amr = *AudioFilePaths::recordFolder() / "clip1.amr";
    // Ten seconds of sound give the conversion more work than the short clips elsewhere.
    testing::writeToneAMR(amr, 10 * WaveFile::kSampleRate);
    auto media = testing::clip(1);
    media->localURL = amr.string();
    AudioManager::sharedInstance().playAudio(media);
    world.reset();
    // Only the local pointer may be left; a higher count would mean that the manager or the
    // conversion still holds the clip.
    EXPECT_EQ(media.use_count(), 1);
}

TEST(AudioFilePathsTest, DownloadNamesNeverLeaveTheDownloadFolder) {
    testing::TestWorld world;
    const std::filesystem::path downloads = *AudioFilePaths::downloadFolder();
    struct Case {
        std::string url;
        bool keepsName;
    };
    // A plain last segment is kept without its query and fragment. Segments that are empty, are a
    // dot, or hold escapes for dots, slashes, a NUL or a backslash get a made-up name instead.
    const Case cases[] = {
        {"https://oss.example.com/voice/abc.amr?sig=1#x", true},
        {"https://oss.example.com/voice/../../evil.amr", true},  // the last segment only
        {"https://oss.example.com/voice/%2e%2e%2f%2e%2e%2fquelto.db", false},
        {"https://oss.example.com/voice/%2e%2e", false},
        {"https://oss.example.com/voice/.", false},
        {"https://oss.example.com/voice/a%00b.amr", false},
        {"https://oss.example.com/voice/a%5c..%5cb.amr", false},
        {"https://oss.example.com/voice/", false},
        {"https://oss.example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto path = AudioFilePaths::downloadPath(c.url);
        // Even an empty address yields a path, so the caller always has somewhere to store the
        // download in these cases.
        ASSERT_TRUE(path);
        EXPECT_EQ(path->parent_path(), downloads);
        const std::string name = path->filename().string();
        if (c.keepsName) {
            EXPECT_TRUE(name == "abc.amr" || name == "evil.amr");
        } else {
            // The made-up name has 64 characters plus the four of ".amr".
            EXPECT_EQ(name.size(), 64u + 4u);
            EXPECT_TRUE(name.ends_with(".amr"));
        }
    }
}

TEST(AudioFilePathsTest, WAVBesideTheSourceNeverReplacesIt) {
    EXPECT_EQ(AudioFilePaths::wavPathFor("/d/voice.amr"), "/d/voice.wav");
    EXPECT_EQ(AudioFilePaths::wavPathFor("/d/voice"), "/d/voice.wav");
    // Replacing the extension here would give the source's own path, so a second one is added.
    EXPECT_EQ(AudioFilePaths::wavPathFor("/d/voice.wav"), "/d/voice.wav.wav");
}

}  // namespace
}  // namespace quelto
