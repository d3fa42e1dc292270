#pragma once
// The layout of AMR-NB files: the magic "#!AMR\n", then frames of 20 ms, each a header byte
// whose frame type fixes the frame's length. Walking the frames gives a file's duration without
// decoding it. Files come from downloads, so they are read a frame at a time, never whole, and
// one longer than an hour (as the WAV reader's limit) is refused; a short last frame ends the
// walk instead of being read past the end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace quelto {

class AMRFile {
public:
    static constexpr std::string_view kMagic = "#!AMR\n";
    static constexpr double kFrameSeconds = 0.02;
    static constexpr std::size_t kSamplesPerFrame = 160;
    static constexpr std::size_t kMaxFrameBytes = 32;
    static constexpr std::size_t kMaxFrames = 60 * 60 * 50;  // one hour

    // Bytes of a whole frame (header byte included) for its header byte.
    static std::size_t frameSize(std::uint8_t header);

    // The file opened after its magic; none when it cannot be read or lacks the magic.
    static std::unique_ptr<AMRFile> open(const std::filesystem::path& path);
    // The next whole frame, header byte first, valid until the next call; none at the end.
    std::optional<std::span<const std::uint8_t>> nextFrame();

    // The number of frames, counted without keeping them; none when the file is unreadable,
    // not AMR, or longer than an hour (the reason is logged).
    static std::optional<std::size_t> frameCount(const std::filesystem::path& path);
    // Seconds: the frame count times 20 ms; none as for frameCount.
    static std::optional<double> duration(const std::filesystem::path& path);

private:
    explicit AMRFile(std::ifstream in) : in_(std::move(in)) {}

    std::ifstream in_;
    std::array<std::uint8_t, kMaxFrameBytes> frame_{};
};

}  // namespace quelto
