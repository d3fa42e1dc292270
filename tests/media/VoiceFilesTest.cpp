/*
 * Converts voice files between WAV and AMR and checks what is accepted, how long it lasts and what
 * is left on disk. The helpers write inputs directly, by libsndfile or byte by byte, so that files
 * the app's own writers would not make can be tried. Refusals are checked three ways: the call
 * fails, no output file appears, and the log names the file and the reason.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "VoiceTestSupport.h"
#include "media/AMRConverter.h"
#include "services/AMRFile.h"
#include "services/WaveFile.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// A WAV of a 500 Hz tone at half scale in any layout libsndfile writes.
void writeWAV(const std::filesystem::path& path, int format, int rate, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion in a helper returns from the helper alone; the calling test records the
    // failure but carries on.
    ASSERT_NE(file, nullptr);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Integer division gives all channels of one frame the same time, so a stereo file holds
        // the same tone on both sides.
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 500 * t));
    }
    EXPECT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames)), static_cast<sf_count_t>(frames));
    // Closing completes the file, so it has to happen before a test reads it back.
    sf_close(file);
}

// "#!AMR\n" and `frames` one-byte "no data" frames.
void writeEmptyFrames(const std::filesystem::path& path, std::size_t frames) {
    // The stream is a temporary, closed at the end of the statement, so the whole file is on disk
    // when the function returns.
    std::ofstream(path, std::ios::binary) << AMRFile::kMagic << std::string(frames, '\x7c');
}

class VoiceFilesTest : public testing::WorldTest {
protected:
    std::filesystem::path file(const std::string& name) const { return world.homeRoot() / name; }
};

TEST_F(VoiceFilesTest, FloatWAVIsEncodedAsTheSoundItHolds) {
    writeWAV(file("float.wav"), SF_FORMAT_FLOAT, WaveFile::kSampleRate, 1, 2);
    const auto samples = WaveFile::readSamples(file("float.wav"));
    ASSERT_TRUE(samples);
    // Half of full scale in 16 bits is 0.5 * 32768 = 16384. Float samples converted without
    // scaling would come out near zero.
    EXPECT_NEAR(*std::max_element(samples->begin(), samples->end()), 16384, 100);

    ASSERT_TRUE(AMRConverter::encodeWAVEFileToAMRFile(file("float.wav"), file("float.amr")));
    ASSERT_TRUE(AMRConverter::decodeAMRFileToWAVEFile(file("float.amr"), file("decoded.wav")));
    const auto decoded = WaveFile::readSamples(file("decoded.wav"));
    ASSERT_TRUE(decoded);
    // Leaves out the first 0.2 s, ten frames, where the codec is still settling, so that they do
    // not disturb the count.
    const std::vector<std::int16_t> settled(decoded->begin() + 1600, decoded->end());
    // A 500 Hz sine crosses zero twice per cycle, which makes 1000 crossings a second.
    EXPECT_NEAR(testing::crossingsPerSecond(settled), 1000, 30);
}

TEST_F(VoiceFilesTest, WAVTheEncoderCannotTakeIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        const char* reason;
    };
    // Each case breaks one condition alone, so the logged reason can be tied to it.
    const Case cases[] = {
        {"wide.wav", 16000, 1, "sample rate 16000 Hz, not 8000"},
        {"stereo.wav", WaveFile::kSampleRate, 2, "2 channels, not 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeWAV(file(c.name), SF_FORMAT_PCM_16, c.rate, c.channels, 1);
        EXPECT_FALSE(AMRConverter::encodeWAVEFileToAMRFile(file(c.name), file("out.amr")));
        EXPECT_FALSE(std::filesystem::exists(file("out.amr")));
        EXPECT_TRUE(world.logContains(std::string("WAV refused, ") + c.name + ": " + c.reason));
    }
}

TEST_F(VoiceFilesTest, AMRLongerThanAnHourIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::size_t frames;
        bool accepted;
    };
    // A frame lasts 160 / 8000 = 0.02 s, so an hour is 180000 frames; one more is refused. With
    // one-byte frames, 16 MiB would last about 93 hours and decode to over 5 GB of samples, which
    // is why file size alone is no sufficient limit.
    const Case cases[] = {
        {"hour.amr", AMRFile::kMaxFrames, true},
        {"longer.amr", AMRFile::kMaxFrames + 1, false},
        {"download.amr", 16u * 1024 * 1024, false},  // as large as a download may be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeEmptyFrames(file(c.name), c.frames);
        const auto duration = AMRFile::duration(file(c.name));
        EXPECT_EQ(duration.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(*duration, 3600.0);
            // The accepted file is measured but not decoded, as this test is about the limit.
            continue;
        }
        EXPECT_FALSE(AMRConverter::decodeAMRFileToWAVEFile(file(c.name), file("out.wav")));
        EXPECT_FALSE(std::filesystem::exists(file("out.wav")));
        EXPECT_TRUE(world.logContains(std::string("AMR refused, ") + c.name + ": longer than an hour"));
    }
}

TEST_F(VoiceFilesTest, AMRIsDecodedFrameByFrameUpToAShortLastFrame) {
    // After its header byte a 12.2 kbit/s frame needs 31 bytes and gets 5, so it must be left out
    // and not read past the end.
    std::ofstream(file("short.amr"), std::ios::binary) << AMRFile::kMagic << std::string(3, '\x7c') << '\x3c'
                                                       << std::string(5, '\0');  // a 12.2 kbit/s frame cut short
    EXPECT_DOUBLE_EQ(*AMRFile::duration(file("short.amr")), 0.06);
    ASSERT_TRUE(AMRConverter::decodeAMRFileToWAVEFile(file("short.amr"), file("short.wav")));
    // Frames without data still decode to full length: 3 * 160 = 480 samples, matching the 0.06 s
    // above.
    EXPECT_EQ(WaveFile::readSamples(file("short.wav"))->size(), 3 * AMRFile::kSamplesPerFrame);
    // No ".part" file may remain beside the result once decoding has succeeded.
    EXPECT_FALSE(std::filesystem::exists(file("short.wav.part")));
}

}  // namespace
}  // namespace quelto
