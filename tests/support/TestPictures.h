#pragma once
// Pictures made at test time: random noise (which JPEG cannot shrink much, so files are large),
// files carrying an Exif orientation, hostile files, barcodes, and picture answers of the fake
// server.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeServer.h"
#include "ui/Bitmap.h"

namespace quelto {
class UIImage;
}

namespace quelto::testing {

// Opaque random pixels, the same for the same seed.
Bitmap noiseBitmap(int width, int height, unsigned seed = 1);

// Opaque red on the left half, opaque blue on the right: which way up it is drawn shows even
// after JPEG coding and stretching.
Bitmap redBlueBitmap(int width, int height);

// A JPEG of `bitmap` at `quality` whose Exif data records `orientation` (1 to 8).
std::vector<std::uint8_t> jpegWithOrientation(const Bitmap& bitmap, int orientation, double quality = 0.9);

// `picture` (a PNG or JPEG) whose header claims `width` by `height` pixels: a file of a few
// hundred bytes that a decoder trusting the header would allocate gigabytes for.
std::vector<std::uint8_t> withDeclaredSize(std::vector<std::uint8_t> picture, std::uint16_t width,
                                           std::uint16_t height);

// A black progressive JPEG whose last scan is repeated until it has `scans` scans.
std::vector<std::uint8_t> progressiveJPEGWithScans(int scans, int width = 16, int height = 16);

// `jpeg` with comment segments of `bytes` bytes in all after its start marker: a file that
// weighs more than its picture.
std::vector<std::uint8_t> withComments(std::vector<std::uint8_t> jpeg, std::size_t bytes);

enum class JPEGCoding { Huffman, Arithmetic };

// A black JPEG, `width` by `height`, written a row at a time (so a picture of any size
// costs little to make).
std::vector<std::uint8_t> flatJPEG(int width, int height, JPEGCoding coding = JPEGCoding::Huffman);

// How a JPEG of four inks stores them: CMYK as it is, with no Adobe segment; or as Adobe's
// programs write it, with their segment, each ink inverted, as CMYK or as YCCK.
enum class InkForm { PlainCMYK, AdobeCMYK, AdobeYCCK };

// `bitmap` as a JPEG of inks (K the darkness, C, M and Y what each channel lacks of it) in
// the given form.
std::vector<std::uint8_t> inkJPEG(const Bitmap& bitmap, InkForm form);

// A PNG answer of `width` by `height` pixels (costing width * height * 4 bytes decoded),
// optionally held until the server's release().
FakeResponse pictureAnswer(int width, int height, bool held = false);

// The EAN-13 barcode of 13 digits, black bars on white, with its quiet zones.
std::shared_ptr<UIImage> ean13Picture(const std::string& digits);
// An interleaved 2 of 5 code of an even count of digits, and a Codabar code of `text` (its start
// and stop letters included), drawn as ean13Picture draws.
std::shared_ptr<UIImage> interleaved2of5Picture(const std::string& digits);
std::shared_ptr<UIImage> codabarPicture(const std::string& text);
// Black modules ('1') and white ones ('0'), four pixels each, with quiet zones.
std::shared_ptr<UIImage> barsPicture(const std::string& modules);

// `data` as a QR code split over as many version-40 symbols as it needs (structured append,
// which a reader joins into one text), drawn black on white side by side, two pixels a module.
Bitmap structuredQRBitmap(const std::string& data);

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

}  // namespace quelto::testing
