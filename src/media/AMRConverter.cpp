#include "media/AMRConverter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

#include "foundation/FileManager.h"
#include "services/AMRFile.h"
#include "services/WaveFile.h"

namespace quelto {

bool AMRConverter::encodeWAVEFileToAMRFile(const std::filesystem::path& wav, const std::filesystem::path& amr) {
    const auto samples = WaveFile::readSamples(wav);
    if (!samples || samples->size() < AMRFile::kSamplesPerFrame) {
        return false;
    }
    void* encoder = Encoder_Interface_init(0);
    if (encoder == nullptr) {
        return false;
    }
    std::string bytes(AMRFile::kMagic);
    std::array<unsigned char, 64> frame{};
    for (std::size_t start = 0; start + AMRFile::kSamplesPerFrame <= samples->size(); start += AMRFile::kSamplesPerFrame) {
        const int size = Encoder_Interface_Encode(encoder, MR122, samples->data() + start, frame.data(), 0);
        if (size > 0) {
            bytes.append(reinterpret_cast<const char*>(frame.data()), static_cast<std::size_t>(size));
        }
    }
    Encoder_Interface_exit(encoder);
    return bytes.size() > AMRFile::kMagic.size() && FileManager::writeAtomically(amr, bytes);
}

bool AMRConverter::decodeAMRFileToWAVEFile(const std::filesystem::path& amr, const std::filesystem::path& wav) {
    const auto bytes = AMRFile::readFile(amr);
    if (!bytes) {
        return false;
    }
    const auto frames = AMRFile::frames(*bytes);
    if (!frames) {
        return false;
    }
    void* decoder = Decoder_Interface_init();
    if (decoder == nullptr) {
        return false;
    }
    std::vector<std::int16_t> samples(frames->size() * AMRFile::kSamplesPerFrame);
    for (std::size_t i = 0; i < frames->size(); ++i) {
        Decoder_Interface_Decode(decoder, (*frames)[i].data(), samples.data() + i * AMRFile::kSamplesPerFrame, 0);
    }
    Decoder_Interface_exit(decoder);
    return WaveFile::write(wav, samples);
}

}  // namespace quelto
