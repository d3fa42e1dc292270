#pragma once
// The layout of AMR-NB files: the magic "#!AMR\n", then frames of 20 ms, each a header byte
// whose frame type fixes the frame's length. Walking the frames gives a file's duration without
// decoding it. Files come from downloads, so reads are bounded and a short last frame ends the
// walk instead of being read past the end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quelto {

class AMRFile {
public:
    static constexpr std::string_view kMagic = "#!AMR\n";
    static constexpr double kFrameSeconds = 0.02;
    static constexpr std::size_t kSamplesPerFrame = 160;
    // Several hours at the highest rate; larger files are refused.
    static constexpr std::uintmax_t kMaxBytes = 16u * 1024 * 1024;

    // Bytes of a whole frame (header byte included) for its header byte.
    static std::size_t frameSize(std::uint8_t header);
    // The frames of a file's bytes; none when the magic is missing.
    static std::optional<std::vector<std::span<const std::uint8_t>>> frames(std::span<const std::uint8_t> bytes);
    // The bytes of the file; none when it cannot be read or is too large.
    static std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);
    // Seconds: the frame count times 20 ms; none when the file is unreadable or not AMR.
    static std::optional<double> duration(const std::filesystem::path& path);
};

}  // namespace quelto
