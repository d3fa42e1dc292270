/*
 * Generates tones as WAV or AMR files and records the voice broadcasts, so that tests can run the
 * audio code on known input. The AMR helper builds on the WAV one, and the recorder keeps an
 * observer token for each broadcast name beside the list that its callbacks fill.
 */
#include "VoiceTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "media/AMRConverter.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "services/AudioInputSource.h"
#include "services/WaveFile.h"

namespace quelto::testing {

void writeTone(const std::filesystem::path& path, std::size_t samples, double hertz) {
    const AudioInputSource::Script tone = AudioInputSource::tone(hertz, 0.5);
    std::vector<std::int16_t> data(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        data[i] = tone(i);
    }
    ASSERT_TRUE(WaveFile::write(path, data));
}

// The suffix is appended, so c1.amr is made through c1.amr.source.wav. A failed assertion returns
// from this helper alone: the WAV then stays on disk and the calling test runs on.
void writeToneAMR(const std::filesystem::path& path, std::size_t samples, double hertz) {
    std::filesystem::path wav = path;
    wav += ".source.wav";
    writeTone(wav, samples, hertz);
    ASSERT_TRUE(AMRConverter::encodeWAVEFileToAMRFile(wav, path));
    std::filesystem::remove(wav);
}

// A zero sample counts as positive. A tone crosses twice in each cycle, so 500 Hz gives about
// 1000; empty input gives 0 without dividing by the size.
double crossingsPerSecond(const std::vector<std::int16_t>& samples) {
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    return samples.empty() ? 0 : crossings * static_cast<double>(WaveFile::kSampleRate) / samples.size();
}

VoiceBroadcasts::VoiceBroadcasts() {
    for (const char* name : {AudioManager::kDownloadStart, AudioManager::kDownloadProgress, AudioManager::kDownloadStop,
                             AudioManager::kDownloadError, AudioManager::kPlayStart, AudioManager::kPlayProgress,
                             AudioManager::kPlayStop, AudioManager::kPlayError}) {
        tokens_.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
            const auto* media = n.objectAs<std::shared_ptr<QVMediaFile>>();
            // A missing object, a null clip and a clip without an id are each recorded with a
            // dash.
            const bool known = media != nullptr && *media && (*media)->id;
            seen_.push_back(n.name + " " + (known ? std::to_string(*(*media)->id) : std::string("-")));
        }));
    }
}

bool VoiceBroadcasts::contains(const std::string& entry) const {
    return std::find(seen_.begin(), seen_.end(), entry) != seen_.end();
}

std::shared_ptr<QVMediaFile> clip(std::int64_t id) {
    auto media = std::make_shared<QVMediaFile>();
    media->id = id;
    media->type = "2";
    return media;
}

}  // namespace quelto::testing
