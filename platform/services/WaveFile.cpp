#include "services/WaveFile.h"

#include <sndfile.h>

namespace quelto {
namespace {

SNDFILE* openForReading(const std::filesystem::path& path, SF_INFO& info) {
    info = SF_INFO{};
    return sf_open(path.c_str(), SFM_READ, &info);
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
    return sf_write_short(static_cast<SNDFILE*>(handle_), samples, wanted) == wanted;
}

void WaveFile::close() {
    if (handle_ != nullptr) {
        sf_close(static_cast<SNDFILE*>(handle_));
        handle_ = nullptr;
    }
}

std::optional<std::vector<std::int16_t>> WaveFile::readSamples(const std::filesystem::path& path) {
    SF_INFO info;
    SNDFILE* handle = openForReading(path, info);
    if (handle == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<std::int16_t>> samples;
    if (info.samplerate == kSampleRate && info.channels == 1 && info.frames >= 0 && info.frames <= kMaxFrames) {
        std::vector<std::int16_t> read(static_cast<std::size_t>(info.frames));
        if (sf_read_short(handle, read.data(), info.frames) == info.frames) {
            samples = std::move(read);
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
    if (info.samplerate <= 0 || info.frames < 0) {
        return std::nullopt;
    }
    return static_cast<double>(info.frames) / info.samplerate;
}

}  // namespace quelto
