/*
 * Walks an AMR file frame by frame to learn its length. Opening checks the magic and leaves the
 * stream at the first frame; each step then reads a header byte, derives the frame's size from it
 * and reads the rest into one reused buffer. Counting repeats that step to the end, and the
 * duration follows from the count.
 */
#include "services/AMRFile.h"

#include <algorithm>
#include <string>

#include "foundation/Log.h"

namespace quelto {

std::size_t AMRFile::frameSize(std::uint8_t header) {
    // Payload bytes of frame types 0 (4.75 kbit/s) to 7 (12.2 kbit/s), 8 (comfort noise), and
    // none for the reserved types and 15 (no data); plus the header byte.
    static constexpr std::array<std::size_t, 16> kSizes = {13, 14, 16, 18, 20, 21, 27, 32, 6, 1, 1, 1, 1, 1, 1, 1};
    // The frame type sits in bits 3 to 6. Header 0x3C shifted right by 3 is 7, giving 32 bytes,
    // the largest entry and the exact size of frame_.
    return kSizes[(header >> 3) & 0x0F];
}

std::unique_ptr<AMRFile> AMRFile::open(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, kMagic.size()> magic{};
    if (!in.read(magic.data(), magic.size()) || !std::equal(kMagic.begin(), kMagic.end(), magic.begin())) {
        return nullptr;
    }
    return std::unique_ptr<AMRFile>(new AMRFile(std::move(in)));
}

std::optional<std::span<const std::uint8_t>> AMRFile::nextFrame() {
    char header = 0;
    if (!in_.get(header)) {
        return std::nullopt;
    }
    frame_[0] = static_cast<std::uint8_t>(header);
    const std::size_t size = frameSize(frame_[0]);
    const auto payload = static_cast<std::streamsize>(size - 1);
    // A size of 1 asks for no payload and passes with a count of 0.
    if (in_.read(reinterpret_cast<char*>(frame_.data() + 1), payload).gcount() != payload) {
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(frame_.data(), size);
}

std::optional<std::size_t> AMRFile::frameCount(const std::filesystem::path& path) {
    const std::unique_ptr<AMRFile> file = open(path);
    if (!file) {
        return std::nullopt;
    }
    std::size_t count = 0;
    while (file->nextFrame()) {
        // Exactly 180000 frames are accepted; the next one refuses the file, which also bounds the
        // walk.
        if (++count > kMaxFrames) {
            debugLog("AMR refused, ", path.filename().string(), ": longer than an hour");
            return std::nullopt;
        }
    }
    return count;
}

std::optional<double> AMRFile::duration(const std::filesystem::path& path) {
    const auto count = frameCount(path);
    if (!count) {
        return std::nullopt;
    }
    // 150 frames give 3 seconds. A file holding just the magic gives 0, not none.
    return static_cast<double>(*count) * kFrameSeconds;
}

}  // namespace quelto
