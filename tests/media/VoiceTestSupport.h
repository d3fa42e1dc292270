#pragma once
// Helpers of the voice tests: clips made from generated tones, and a recorder of the eight
// "_AMN_" broadcasts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"

namespace quelto {

class QVMediaFile;

namespace testing {

// A 8 kHz WAV of `samples` samples of a tone.
void writeTone(const std::filesystem::path& path, std::size_t samples, double hertz = 500);
// The AMR of such a tone, made through a WAV beside it which is then removed.
void writeToneAMR(const std::filesystem::path& path, std::size_t samples, double hertz = 500);
// Zero crossings per second of 8 kHz samples.
double crossingsPerSecond(const std::vector<std::int16_t>& samples);

// The broadcasts in order, as "NAME id" ("NAME -" for none).
class VoiceBroadcasts {
public:
    VoiceBroadcasts();
    const std::vector<std::string>& seen() const { return seen_; }
    void clear() { seen_.clear(); }
    bool contains(const std::string& entry) const;

private:
    std::vector<std::string> seen_;
    std::vector<ObserverToken> tokens_;
};

std::shared_ptr<QVMediaFile> clip(std::int64_t id);

}  // namespace testing
}  // namespace quelto
