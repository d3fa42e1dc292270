/*
 * Turns voice clips from WAV to AMR and back through opencore-amr. Encoding takes all the samples
 * into memory, gathers the magic and the frames in one string and writes that in one go. Decoding
 * pulls one frame at a time into a WAV under a temporary name, which takes its final name last.
 * Either way, failure is reported only as false.
 */
#include "media/AMRConverter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

#include "foundation/FileManager.h"
#include "services/AMRFile.h"
#include "services/WaveFile.h"

namespace quelto {
namespace {

struct AMRDecoderRelease {
    void operator()(void* decoder) const { Decoder_Interface_exit(decoder); }
};
using AMRDecoder = std::unique_ptr<void, AMRDecoderRelease>;

// Decodes every frame of `file` into `out`, one frame at a time.
bool decodeFrames(AMRFile& file, WaveFile& out) {
    // One decoder serves the whole file, since the codec carries state from frame to frame; its
    // holder releases it on either return.
    const AMRDecoder decoder(Decoder_Interface_init());
    if (!decoder) {
        return false;
    }
    std::array<std::int16_t, AMRFile::kSamplesPerFrame> samples{};
    while (const auto frame = file.nextFrame()) {
        Decoder_Interface_Decode(decoder.get(), frame->data(), samples.data(), 0);
        if (!out.append(samples.data(), samples.size())) {
            return false;
        }
    }
    return true;
}

}  // namespace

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
    // Steps by whole frames: 400 samples give the starts 0 and 160, and the last 80 samples are
    // dropped because 320 + 160 exceeds 400.
    for (std::size_t start = 0; start + AMRFile::kSamplesPerFrame <= samples->size(); start += AMRFile::kSamplesPerFrame) {
        const int size = Encoder_Interface_Encode(encoder, MR122, samples->data() + start, frame.data(), 0);
        if (size > 0) {
            bytes.append(reinterpret_cast<const char*>(frame.data()), static_cast<std::size_t>(size));
        }
    }
    Encoder_Interface_exit(encoder);
    // A string no longer than the magic means that no frame was coded, and then no file is
    // written.
    return bytes.size() > AMRFile::kMagic.size() && FileManager::writeAtomically(amr, bytes);
}

bool AMRConverter::decodeAMRFileToWAVEFile(const std::filesystem::path& amr, const std::filesystem::path& wav) {
    // Counted first, so a file too long is refused before anything is written.
    if (!AMRFile::frameCount(amr)) {
        return false;
    }
    const std::unique_ptr<AMRFile> file = AMRFile::open(amr);
    if (!file) {
        return false;
    }
    // Written beside the WAV and renamed over it when whole, so a player never opens half.
    std::filesystem::path partial = wav;
    partial += ".part";
    const std::unique_ptr<WaveFile> out = WaveFile::create(partial);
    bool decoded = out && decodeFrames(*file, *out);
    if (out) {
        // close() stands first so that it runs even after a failed decode: the file is closed
        // before it is renamed or removed, and a failed close fails the conversion.
        decoded = out->close() && decoded;
    }
    std::error_code error;
    if (decoded) {
        std::filesystem::rename(partial, wav, error);
        decoded = !error;
    }
    if (!decoded) {
        std::filesystem::remove(partial, error);
    }
    return decoded;
}

}  // namespace quelto
