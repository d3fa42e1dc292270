#pragma once
// The voice conversions, with opencore-amr: an 8 kHz 16-bit mono WAV to an AMR-NB file of
// 12.2 kbit/s frames (160 samples, 20 ms each), and back. Any thread; no state.

#include <filesystem>

namespace quelto {

class AMRConverter {
public:
    // True when at least one frame was written; a trailing part shorter than a frame is left out.
    static bool encodeWAVEFileToAMRFile(const std::filesystem::path& wav, const std::filesystem::path& amr);
    // True when the AMR file was read and began with the magic; anything else is refused
    // rather than decoded as noise, and so is a file longer than an hour. Decoded a frame at a
    // time, so memory stays the same for any length; the WAV appears only when whole.
    static bool decodeAMRFileToWAVEFile(const std::filesystem::path& amr, const std::filesystem::path& wav);
};

}  // namespace quelto
