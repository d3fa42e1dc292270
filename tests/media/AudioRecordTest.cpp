/*
 * Records a scripted tone through AudioManager and checks what becomes of it: the AMR and WAV
 * files, the stop, error and time limit handles, and the volume. The world's clock sets the length
 * of each recording, so the limits can be tested to the millisecond. stopRecord has written the
 * files and called the handles by the time it returns, so results are checked right after it. The
 * remaining tests decode AMR files directly and move stored recording paths to the current folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "VoiceTestSupport.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/AMRConverter.h"
#include "media/AudioFilePaths.h"
#include "media/AudioManager.h"
#include "services/AMRFile.h"
#include "services/AVAudioSession.h"
#include "services/AudioInputSource.h"
#include "services/WaveFile.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Sorted because a directory iterator has no fixed order. It throws if the folder does not exist.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Reads four bytes with the lowest first, starting from the highest: 24 08 00 00 (hex) gives
// 0x0824 = 2084. The cast keeps bytes above 0x7f from turning negative. At least four bytes must
// follow from the given position.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

class AudioRecordTest : public testing::WorldTest {
protected:
    AudioRecordTest() {
        // The input is scripted before a test can start recording, and the handles below collect
        // each outcome for later comparison.
        AudioInputSource::sharedInstance().setScript(AudioInputSource::tone(500, 0.5));
        manager.setRecordStopHandle([this](const std::string& path) { stopped.push_back(path); });
        manager.setRecordErrorHandle([this](std::int32_t kind) { errors.push_back(kind); });
    }

    std::filesystem::path records() const { return *AudioFilePaths::recordFolder(); }

    AudioManager& manager = AudioManager::sharedInstance();
    std::vector<std::string> stopped;
    std::vector<std::int32_t> errors;
};

TEST_F(AudioRecordTest, OutcomesByLengthAndInterruption) {
    struct Case {
        const char* name;
        Duration length;
        bool interrupt;
        std::vector<std::int32_t> errors;
        std::size_t stops;
        std::size_t filesLeft;
    };
    const Case cases[] = {
        {"0.9 s is too short", 900ms, false, {AudioManager::kRecordErrorTooShort}, 0, 0},
        {"2 s becomes AMR beside its WAV", 2s, false, {}, 1, 2},
        {"an interruption fails and deletes the WAV", 2s, true, {AudioManager::kRecordErrorOther}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files are counted per case, so earlier ones must go. This removes the folder too, which
        // has to exist again before filesIn lists it.
        std::filesystem::remove_all(records());
        stopped.clear();
        errors.clear();
        ASSERT_TRUE(manager.startRecord(60));
        world.clock().advance(c.length);
        if (c.interrupt) {
            AVAudioSession::sharedInstance().beginInterruption();
        }
        // Also called after an interruption; the single expected error shows that the two together
        // report the failure only once.
        manager.stopRecord();
        EXPECT_EQ(errors, c.errors);
        ASSERT_EQ(stopped.size(), c.stops);
        EXPECT_EQ(filesIn(records()).size(), c.filesLeft);
        if (c.stops == 1) {
            const std::filesystem::path amr = stopped.front();
            EXPECT_EQ(amr.extension(), ".amr");
            EXPECT_TRUE(std::filesystem::exists(amr));
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(amr).replace_extension(".wav")));
        }
    }
}

TEST_F(AudioRecordTest, RecordedToneRoundTripsThroughAMR) {
    ASSERT_TRUE(manager.startRecord(60));
    world.clock().advance(2s);
    manager.stopRecord();
    ASSERT_EQ(stopped.size(), 1u);
    const std::filesystem::path amr = stopped.front();

    std::ifstream in(amr, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.substr(0, 6), "#!AMR\n");
    // 2 s are 16000 samples, or 100 frames of 160. At 32 bytes each, plus the 6 of the header, the
    // file has 3206 bytes.
    const std::size_t samples = 2 * WaveFile::kSampleRate;
    EXPECT_EQ(bytes.size(), 6 + samples / 160 * 32);  // 12.2 kbit/s frames of 32 bytes
    EXPECT_DOUBLE_EQ(*AMRFile::duration(amr), 2.0);

    const std::filesystem::path decoded = world.homeRoot() / "decoded.wav";
    ASSERT_TRUE(AMRConverter::decodeAMRFileToWAVEFile(amr, decoded));
    std::ifstream wavIn(decoded, std::ios::binary);
    const std::string wav{std::istreambuf_iterator<char>(wavIn), {}};
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    // Searched for instead of read at a fixed offset, so other chunks may stand before it. Its
    // size follows the four-letter tag: 16000 samples of two bytes are 32000.
    const std::size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(le32(wav, data + 4), samples * 2);

    const auto tone = WaveFile::readSamples(decoded);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->size(), samples);
    // A 500 Hz tone crosses zero 1000 times a second; the codec's start-up frames aside.
    const std::vector<std::int16_t> settled(tone->begin() + 1600, tone->end());
    EXPECT_NEAR(testing::crossingsPerSecond(settled), 1000, 30);
}

TEST_F(AudioRecordTest, DecodingRefusesFilesWithoutTheMagic) {
    const std::filesystem::path noise = world.homeRoot() / "noise.amr";
    // 320 bytes would make ten whole frames, so the length alone does not give the file away.
    std::ofstream(noise, std::ios::binary) << std::string(320, '\x3c');
    EXPECT_FALSE(AMRConverter::decodeAMRFileToWAVEFile(noise, world.homeRoot() / "noise.wav"));
    // A refused file must not leave an output behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(world.homeRoot() / "noise.wav"));
    EXPECT_FALSE(AMRFile::duration(noise));
}

// With a limit of 3 s the handle is called at 3, 4 and 5 s, three times in all. Reaching the limit
// does not end these calls; stopRecord does.
TEST_F(AudioRecordTest, LimitHandleFiresAtTheLimitThenEverySecond) {
    int fired = 0;
    manager.setRecordTimeLimitHandle([&] { ++fired; });
    ASSERT_TRUE(manager.startRecord(3));
    world.clock().advance(2999ms);
    EXPECT_EQ(fired, 0);
    world.clock().advance(1ms);
    EXPECT_EQ(fired, 1);
    world.clock().advance(2s);
    EXPECT_EQ(fired, 3);
    manager.stopRecord();
    world.clock().advance(5s);
    EXPECT_EQ(fired, 3);
}

// The peak counts for 0.8 and the average for 0.2. At half scale that is 0.8 * 0.5 + 0.2 * 0.354,
// about 0.47.
TEST_F(AudioRecordTest, VolumeFollowsTheMeters) {
    std::vector<double> volumes;
    ObserverToken token = manager.recordVolume.observe([&](const double& v) { volumes.push_back(v); });
    ASSERT_TRUE(manager.startRecord(60));
    world.clock().advance(100ms);
    // A half-scale sine: peak -6 dB, average (RMS) -9 dB.
    EXPECT_NEAR(manager.recordVolume.get(), 0.8 * 0.5 + 0.2 * 0.5 / std::sqrt(2.0), 0.01);
    // Several values must arrive within 100 ms, so that the volume is seen to move during a
    // recording.
    EXPECT_GE(volumes.size(), 5u);
    manager.stopRecord();
}

// Half a second takes the too-short path and two seconds the successful one, so each unset handle
// has its turn. The two files left are the second recording's AMR and WAV.
TEST_F(AudioRecordTest, UnsetHandlesAreNotCalled) {
    manager.setRecordStopHandle(nullptr);
    manager.setRecordErrorHandle(nullptr);
    ASSERT_TRUE(manager.startRecord(60));
    world.clock().advance(500ms);
    manager.stopRecord();
    ASSERT_TRUE(manager.startRecord(60));
    world.clock().advance(2s);
    manager.stopRecord();
    EXPECT_EQ(filesIn(records()).size(), 2u);
}

TEST_F(AudioRecordTest, StoredRecordingPathsMoveToTheCurrentFolder) {
    const std::string current = (world.context().home().documents() / "Audio_Record").string();
    struct Case {
        std::string stored;
        std::optional<std::string> expected;
    };
    // Only a plain file name directly after Audio_Record is carried over to the current folder.
    // Another folder, a path that climbs out, "..", or an empty name gives no path.
    const Case cases[] = {
        {"/var/mobile/Old-Home/Documents/Audio_Record/A1B2.amr", current + "/A1B2.amr"},
        {"/var/mobile/Old-Home/Documents/Camera_Cache/A1B2.amr", std::nullopt},
        {"/x/Audio_Record/../../../etc/passwd", std::nullopt},
        {"/x/Audio_Record/..", std::nullopt},
        {"/x/Audio_Record/", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioManager::generateNewAudioFilePath(c.stored), c.expected) << c.stored;
    }
}

}  // namespace
}  // namespace quelto
