/*
 * Reads and writes voice samples through libsndfile. Reading opens the file, checks its header
 * against the one accepted format, then converts the samples in chunks to 16 bits, closing the
 * handle whether or not that worked. Writing goes through create, append and close; the destructor
 * closes a file its owner left open. A null handle_ marks a closed file, and append and close both
 * refuse to work on it.
 */
#include "services/WaveFile.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundation/Log.h"

namespace quelto {
namespace {

SNDFILE* openForReading(const std::filesystem::path& path, SF_INFO& info) {
    // libsndfile expects a cleared SF_INFO when opening for reading, and the callers pass theirs
    // uninitialised.
    info = SF_INFO{};
    return sf_open(path.c_str(), SFM_READ, &info);
}

// Why a file cannot be read as voice samples; none when it can.
std::optional<std::string> wavRefusal(const SF_INFO& info) {
    if (info.samplerate != WaveFile::kSampleRate) {
        return "sample rate " + std::to_string(info.samplerate) + " Hz, not " + std::to_string(WaveFile::kSampleRate);
    }
    if (info.channels != 1) {
        return std::to_string(info.channels) + " channels, not 1";
    }
    // The limit is 8000 * 3600 = 28,800,000 frames, so exactly an hour still passes. It has to
    // hold before readSixteenBit, which reserves memory for the whole count the header gives.
    if (info.frames < 0 || info.frames > WaveFile::kMaxFrames) {
        return "longer than an hour";
    }
    return std::nullopt;
}

// A sample of any encoding (read as a float of -1..1) as 16 bits: 16-bit files come back
// exactly, louder floats are clipped.
std::int16_t sixteenBitSample(float value) {
    // NaN compares false with both bounds, so clamp would let it through, and converting it to an
    // integer is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // 0.5 becomes 16384 and -1.0 becomes -32768, but 1.0 gives 32768, one too many, and is clipped
    // to 32767. Clamping comes before the cast because an out-of-range conversion is undefined.
    const double scaled = std::nearbyint(static_cast<double>(value) * 32768.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

// All `frames` samples of a mono file, or none when it holds fewer.
std::optional<std::vector<std::int16_t>> readSixteenBit(SNDFILE* handle, sf_count_t frames) {
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    std::array<float, 4096> chunk{};
    while (static_cast<sf_count_t>(samples.size()) < frames) {
        // The last round asks only for what is left: 10000 frames are read as 4096, 4096 and 1808.
        const sf_count_t wanted = std::min<sf_count_t>(chunk.size(), frames - static_cast<sf_count_t>(samples.size()));
        const sf_count_t got = sf_readf_float(handle, chunk.data(), wanted);
        // The data ended before the promised count, so what was read is dropped. A file of 0
        // frames never gets here and gives an empty vector.
        if (got <= 0) {
            return std::nullopt;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            samples.push_back(sixteenBitSample(chunk[static_cast<std::size_t>(i)]));
        }
    }
    return samples;
}

}  // namespace

std::unique_ptr<WaveFile> WaveFile::create(const std::filesystem::path& path) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (handle == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<WaveFile>(new WaveFile(handle));
}

WaveFile::~WaveFile() { close(); }

bool WaveFile::append(const std::int16_t* samples, std::size_t count) {
    if (handle_ == nullptr) {
        return false;
    }
    const auto wanted = static_cast<sf_count_t>(count);
    // A partial write counts as failure, though the samples that were written stay in the file.
    return sf_write_short(static_cast<SNDFILE*>(handle_), samples, wanted) == wanted;
}

bool WaveFile::close() {
    if (handle_ == nullptr) {
        return false;
    }
    const int error = sf_close(static_cast<SNDFILE*>(handle_));
    // Cleared even when closing failed, so that the destructor cannot close the same handle again.
    handle_ = nullptr;
    return error == 0;
}

std::optional<std::vector<std::int16_t>> WaveFile::readSamples(const std::filesystem::path& path) {
    SF_INFO info;
    SNDFILE* handle = openForReading(path, info);
    if (handle == nullptr) {
        // With no handle to ask, the null argument fetches the reason of the failed open.
        debugLog("WAV refused, ", path.filename().string(), ": ", sf_strerror(nullptr));
        return std::nullopt;
    }
    std::optional<std::vector<std::int16_t>> samples;
    if (const auto refusal = wavRefusal(info)) {
        debugLog("WAV refused, ", path.filename().string(), ": ", *refusal);
    } else {
        samples = readSixteenBit(handle, info.frames);
        if (!samples) {
            debugLog("WAV refused, ", path.filename().string(), ": shorter than its header says");
        }
    }
    sf_close(handle);
    return samples;
}

bool WaveFile::write(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    const std::unique_ptr<WaveFile> file = create(path);
    return file && file->append(samples.data(), samples.size());
}

std::optional<double> WaveFile::duration(const std::filesystem::path& path) {
    SF_INFO info;
    SNDFILE* handle = openForReading(path, info);
    if (handle == nullptr) {
        return std::nullopt;
    }
    sf_close(handle);
    // A rate of 0 would make the division below meaningless. 12000 frames at 8000 Hz give 1.5
    // seconds.
    if (info.samplerate <= 0 || info.frames < 0) {
        return std::nullopt;
    }
    return static_cast<double>(info.frames) / info.samplerate;
}

}  // namespace quelto
