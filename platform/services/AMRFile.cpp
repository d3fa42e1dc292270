#include "services/AMRFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace quelto {

std::size_t AMRFile::frameSize(std::uint8_t header) {
    // Payload bytes of frame types 0 (4.75 kbit/s) to 7 (12.2 kbit/s), 8 (comfort noise), and
    // none for the reserved types and 15 (no data); plus the header byte.
    static constexpr std::array<std::size_t, 16> kSizes = {13, 14, 16, 18, 20, 21, 27, 32, 6, 1, 1, 1, 1, 1, 1, 1};
    return kSizes[(header >> 3) & 0x0F];
}

std::optional<std::vector<std::span<const std::uint8_t>>> AMRFile::frames(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return std::nullopt;
    }
    std::vector<std::span<const std::uint8_t>> found;
    std::size_t offset = kMagic.size();
    while (offset < bytes.size()) {
        const std::size_t size = frameSize(bytes[offset]);
        if (size > bytes.size() - offset) {
            break;
        }
        found.push_back(bytes.subspan(offset, size));
        offset += size;
    }
    return found;
}

std::optional<std::vector<std::uint8_t>> AMRFile::readFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<double> AMRFile::duration(const std::filesystem::path& path) {
    const auto bytes = readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    const auto walked = frames(*bytes);
    if (!walked) {
        return std::nullopt;
    }
    return static_cast<double>(walked->size()) * kFrameSeconds;
}

}  // namespace quelto
