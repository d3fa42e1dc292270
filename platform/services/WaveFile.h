#pragma once
// The voice WAV files: 8 kHz, 16-bit, mono linear PCM, read and written with libsndfile. A file
// being written is a WaveFile; its header sizes are filled in when it is closed.
//
// Files come from disk and from downloads, so reads refuse anything longer than an hour instead
// of allocating for whatever length a header claims.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quelto {

class WaveFile {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr std::int64_t kMaxFrames = std::int64_t{kSampleRate} * 60 * 60;

    // A new file at `path` (replacing any), none when it cannot be made.
    static std::unique_ptr<WaveFile> create(const std::filesystem::path& path);
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    bool append(const std::int16_t* samples, std::size_t count);
    // Writes the header sizes; later appends fail. False when the file could not be finished.
    bool close();

    // The samples of an 8 kHz mono file in any sample encoding, as 16 bits (floats scaled);
    // none for any other file, or one too long, with the reason logged.
    static std::optional<std::vector<std::int16_t>> readSamples(const std::filesystem::path& path);
    static bool write(const std::filesystem::path& path, const std::vector<std::int16_t>& samples);
    // Seconds, for any sound file libsndfile reads; none when it cannot.
    static std::optional<double> duration(const std::filesystem::path& path);

private:
    explicit WaveFile(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace quelto
