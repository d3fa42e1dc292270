/*
 * Builds the pictures that tests feed to decoders and scanners: plain bitmaps, JPEGs with unusual
 * coding or structure, and barcodes. The JPEG helpers either encode through a library or splice
 * bytes into a finished file, finding their place with jpegSegments. The linear barcodes are first
 * spelled as a string of modules, '1' for dark and '0' for light, which barsPicture turns into
 * pixels. Most failures to build a picture are thrown as exceptions, while an error inside
 * libjpeg's own writer aborts the process.
 */
#include "support/TestPictures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

#include <turbojpeg.h>
#include <zlib.h>

#include <cstdio>

#include <jpeglib.h>
#include <qrencode.h>

#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto::testing {

Bitmap noiseBitmap(int width, int height, unsigned seed) {
    Bitmap bitmap(width, height);
    // The standard fixes this generator's sequence, so the same size and seed give the same pixels
    // on every platform.
    std::minstd_rand random(seed);
    std::vector<std::uint8_t>& pixels = bitmap.rgba();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const auto value = static_cast<std::uint32_t>(random());
        pixels[i] = static_cast<std::uint8_t>(value);
        pixels[i + 1] = static_cast<std::uint8_t>(value >> 8);
        pixels[i + 2] = static_cast<std::uint8_t>(value >> 16);
        pixels[i + 3] = 255;
    }
    return bitmap;
}

Bitmap redBlueBitmap(int width, int height) {
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = bitmap.pixel(x, y);
            // Channel 0 is red and channel 2 is blue. The halves split at width / 2 rounded down:
            // at width 5, columns 0 and 1 are red and 2 to 4 are blue.
            pixel[x < width / 2 ? 0 : 2] = 255;
            pixel[3] = 255;
        }
    }
    return bitmap;
}

// An APP1 segment with a big-endian TIFF header and one directory holding the orientation.
std::vector<std::uint8_t> jpegWithOrientation(const Bitmap& bitmap, int orientation, double quality) {
    std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(bitmap, quality);
    // 26 bytes in all: 8 of header, 2 for the entry count, 12 for the entry and 4 for the next
    // directory's offset. A SHORT sits in the first two bytes of the four-byte value field, hence
    // the zeros after the orientation.
    const std::vector<std::uint8_t> tiff = {
        'M', 'M', 0, 42, 0, 0, 0, 8,                                       // header, directory at 8
        0, 1,                                                              // one entry
        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,  // SHORT
        0, 0, 0, 0,                                                        // no next directory
    };
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // A segment's length counts its own two bytes but not the marker's: 10 + 26 - 2 = 34, stored
    // as 0, 34.
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length);
    // Goes directly behind the two-byte start-of-image marker, ahead of whatever segments the
    // encoder wrote.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

namespace {

void putBigEndian(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // Most significant byte first: 300 in two bytes becomes 1, 44. at() throws if the field
        // would run past the end.
        data.at(at + i) = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
}

// Where each JPEG segment starts, up to and including the end marker; the entropy-coded data
// after a start of scan belongs to that scan's segment.
std::vector<std::size_t> jpegSegments(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::size_t> starts;
    // Skips the start-of-image marker, which has no length field and is not listed.
    std::size_t at = 2;
    while (at + 1 < jpeg.size() && jpeg[at] == 0xFF) {
        starts.push_back(at);
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xD9) {
            return starts;
        }
        // The stored length leaves out the marker, hence the extra 2: a segment of length 17 moves
        // on by 19 bytes.
        at += 2 + (static_cast<std::size_t>(jpeg.at(at + 2)) << 8 | jpeg.at(at + 3));
        if (marker == 0xDA) {
            // Past the coded data: a 0xFF is data when 0 or a restart marker follows it.
            while (at + 1 < jpeg.size() &&
                   !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7))) {
                ++at;
            }
        }
    }
    // Reached when the data runs out before an end marker or a segment does not begin with 0xFF.
    // Callers can therefore rely on the last entry being the end marker.
    throw std::runtime_error("test JPEG not understood");
}

}  // namespace

std::vector<std::uint8_t> withDeclaredSize(std::vector<std::uint8_t> picture, std::uint16_t width,
                                           std::uint16_t height) {
    // The second byte tells the formats apart: 'P' in a PNG signature, 0xD8 in a JPEG. Only the
    // declared size changes; the coded pixels stay as they were.
    if (picture.size() > 8 && picture[1] == 'P') {
        // The header chunk's width and height, then its checksum over type and contents.
        putBigEndian(picture, 16, width, 4);
        putBigEndian(picture, 20, height, 4);
        // The sum covers 17 bytes from offset 12, 4 of type and 13 of contents, and is stored
        // right after them at 29. Decoders that verify checksums would reject the header if the
        // old one stayed.
        putBigEndian(picture, 29, static_cast<std::uint32_t>(crc32(0, picture.data() + 12, 17)), 4);
        return picture;
    }
    for (const std::size_t segment : jpegSegments(picture)) {
        // Takes baseline (0xC0) and progressive (0xC2) frames; a JPEG with another frame type,
        // such as an arithmetic-coded one, ends in the exception below. Height comes before width,
        // after 2 bytes of marker, 2 of length and 1 of precision.
        if (picture[segment + 1] == 0xC0 || picture[segment + 1] == 0xC2) {
            putBigEndian(picture, segment + 5, height, 2);
            putBigEndian(picture, segment + 7, width, 2);
            return picture;
        }
    }
    throw std::runtime_error("test picture has no frame header");
}

// Encodes a black progressive JPEG, then repeats one of its scans until the file has `scans` of
// them. If the encoder already made that many or more, nothing is added.
std::vector<std::uint8_t> progressiveJPEGWithScans(int scans, int width, int height) {
    const Bitmap black(width, height);
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    // Null lets TurboJPEG allocate the output, so it has to be released with tjFree, on the
    // failure path as well.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle.get(), black.rgba().data(), width, 0, height, TJPF_RGBA, &buffer, &size, TJSAMP_420, 90,
                    TJFLAG_PROGRESSIVE) != 0) {
        tjFree(buffer);
        throw std::runtime_error("progressive test JPEG not made");
    }
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    tjFree(buffer);
    // The first scan of one component's AC coefficients (black has none), with the tables given
    // just before it, made to code the last bit: once the picture is complete such a scan is
    // consistent with it however often it comes, so it is repeated in front of the end marker.
    const std::vector<std::size_t> segments = jpegSegments(jpeg);
    int made = 0;
    std::size_t first = 0;
    std::optional<std::pair<std::size_t, std::size_t>> chosen;  // first segment, start of scan
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::size_t at = segments[i];
        if (jpeg[at + 1] != 0xDA) {
            continue;
        }
        ++made;
        // Offsets from the marker: 4 is the number of components, 7 the first coefficient (0 would
        // be DC) and 9 holds Ah in its high half, which is 0 in a first pass. The component count
        // must be tested first, as the later offsets are right only for one component.
        const bool oneComponentFirstAC = jpeg[at + 4] == 1 && jpeg[at + 7] >= 1 && jpeg[at + 9] >> 4 == 0;
        if (oneComponentFirstAC && !chosen) {
            chosen = {first, i};
        }
        // Segments after this scan, such as Huffman tables, belong to the next scan and are copied
        // along with it.
        first = i + 1;
    }
    // value() throws if no scan qualified, so the unchecked chosen-> below is reached only with a
    // choice made.
    const std::size_t from = segments.at(chosen.value().first);
    const std::size_t sos = segments.at(chosen->second);
    std::vector<std::uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(from),
                                   jpeg.begin() + static_cast<std::ptrdiff_t>(segments.at(chosen->second + 1)));
    scan[sos - from + 9] = 0;  // successive approximation: Ah 0, Al 0
    std::vector<std::uint8_t> repeated;
    // `made` starts at the encoder's own count: with 10 scans made and 100 wanted, 90 copies are
    // added.
    for (; made < scans; ++made) {
        repeated.insert(repeated.end(), scan.begin(), scan.end());
    }
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(segments.back()), repeated.begin(), repeated.end());
    return jpeg;
}

std::vector<std::uint8_t> withComments(std::vector<std::uint8_t> jpeg, std::size_t bytes) {
    std::vector<std::uint8_t> comments;
    while (bytes > 0) {
        // The 16-bit length field also counts itself, so a comment holds at most 65535 - 2 = 65533
        // bytes. 70000 bytes become two segments, of 65533 and 4467, each with 4 bytes of marker
        // and length on top.
        const std::size_t length = std::min<std::size_t>(bytes, 65533);
        comments.insert(comments.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((length + 2) >> 8),
                                         static_cast<std::uint8_t>(length + 2)});
        comments.insert(comments.end(), length, 'x');
        bytes -= length;
    }
    jpeg.insert(jpeg.begin() + 2, comments.begin(), comments.end());
    return jpeg;
}

namespace {

[[noreturn]] void abortOnJPEGError(j_common_ptr info) {
    (*info->err->output_message)(info);
    // libjpeg requires that error_exit does not return, since its state is unusable after a fatal
    // error.
    std::abort();
}

// A JPEG written by libjpeg a row at a time: `configure` adjusts the defaults, `fill` makes
// row y of `components` bytes a pixel.
std::vector<std::uint8_t> writeJPEG(int width, int height, int components, J_COLOR_SPACE colours,
                                    const std::function<void(jpeg_compress_struct&)>& configure,
                                    const std::function<void(int y, std::uint8_t* row)>& fill) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = abortOnJPEGError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = colours;
    // The defaults depend on in_color_space, so that is set before, and `configure` runs after so
    // that its choices are not overwritten.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    // Starts as zeros and is reused for each line, so bytes that `fill` leaves alone keep their
    // value from the row before.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    while (info.next_scanline < info.image_height) {
        fill(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> data(buffer, buffer + size);
    // jpeg_mem_dest allocates with malloc, and destroying the compressor does not release that
    // buffer. It is copied after jpeg_finish_compress, which sets the final pointer and size.
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return data;
}

}  // namespace

// The row filler does nothing, so each row stays zero and the picture is black.
std::vector<std::uint8_t> flatJPEG(int width, int height, JPEGCoding coding) {
    return writeJPEG(
        width, height, 3, JCS_RGB,
        [coding](jpeg_compress_struct& info) { info.arith_code = coding == JPEGCoding::Arithmetic; },
        [](int, std::uint8_t*) {});
}

std::vector<std::uint8_t> inkJPEG(const Bitmap& bitmap, InkForm form) {
    const bool adobe = form != InkForm::PlainCMYK;
    return writeJPEG(
        bitmap.width(), bitmap.height(), 4, JCS_CMYK,
        [form](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 95, TRUE);
            jpeg_set_colorspace(&info, form == InkForm::AdobeYCCK ? JCS_YCCK : JCS_CMYK);
            // Has to follow jpeg_set_colorspace, which switches the marker on by itself for both
            // CMYK and YCCK.
            info.write_Adobe_marker = form != InkForm::PlainCMYK;
        },
        [&bitmap, adobe](int y, std::uint8_t* row) {
            const std::uint8_t* pixel = bitmap.rgba().data() + static_cast<std::size_t>(y) * bitmap.width() * 4;
            for (int x = 0; x < bitmap.width(); ++x, pixel += 4, row += 4) {
                // The darkness shared by all three channels goes into black, and the rest is
                // scaled to what black leaves. For (200, 100, 50), key is 55 and the inks are 0,
                // 127, 191; the Adobe forms store 255, 128, 64 and 200 for black.
                const int key = 255 - std::max({pixel[0], pixel[1], pixel[2]});
                for (int channel = 0; channel < 3; ++channel) {
                    // A black pixel has key 255, which would make the divisor zero.
                    row[channel] = static_cast<std::uint8_t>(
                        key == 255 ? 0 : (255 - pixel[channel] - key) * 255 / (255 - key));
                }
                row[3] = static_cast<std::uint8_t>(key);
                // Files with an Adobe marker conventionally store inks inverted, 0 meaning full
                // ink.
                for (int ink = 0; adobe && ink < 4; ++ink) {
                    row[ink] = static_cast<std::uint8_t>(255 - row[ink]);
                }
            }
        });
}

FakeResponse pictureAnswer(int width, int height, bool held) {
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(Bitmap(width, height));
    FakeResponse response;
    response.body.assign(png.begin(), png.end());
    response.contentType = "image/png";
    response.held = held;
    return response;
}

// Expects 13 decimal digits. The last is drawn as given, with no check-digit calculation. The
// symbol has 3 + 42 + 5 + 42 + 3 = 95 modules.
std::shared_ptr<UIImage> ean13Picture(const std::string& digits) {
    // The left digits' codes (L, or G as the first digit says) and the right digits' (R).
    static const char* const kLeft[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                        "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const kEven[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                        "0111001", "0000101", "0010001", "0001001", "0010111"};
    static const char* const kRight[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                         "1001110", "1010000", "1000100", "1001000", "1110100"};
    static const char* const kParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                          "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    std::string modules = "101";
    for (int n = 1; n <= 6; ++n) {
        const int digit = digits.at(static_cast<std::size_t>(n)) - '0';
        // The first digit has no bars of its own; it shows only in the choice of codes for the
        // next six. A leading 5 selects "LGGLLG", so digits 2, 3 and 6 of the code use kEven.
        modules += kParity[digits.at(0) - '0'][n - 1] == 'L' ? kLeft[digit] : kEven[digit];
    }
    modules += "01010";
    for (int n = 7; n <= 12; ++n) {
        modules += kRight[digits.at(static_cast<std::size_t>(n)) - '0'];
    }
    modules += "101";
    return barsPicture(modules);
}

std::shared_ptr<UIImage> interleaved2of5Picture(const std::string& digits) {
    // Each digit's five elements, wide (1) or narrow (0); a pair's first digit is drawn in bars,
    // its second in the spaces between them.
    static const char* const kDigits[] = {"00110", "10001", "01001", "11000", "00101",
                                          "10100", "01100", "00011", "10010", "01010"};
    const auto element = [](bool bar, char width) { return std::string(width == '1' ? 3 : 1, bar ? '1' : '0'); };
    std::string modules = "1010";
    // Digits are consumed in pairs, so an odd last one is left out. The pair "12" (10001 and
    // 01001) becomes 111 0 1 000 1 0 1 0 111 000.
    for (std::size_t pair = 0; pair + 1 < digits.size(); pair += 2) {
        for (int i = 0; i < 5; ++i) {
            modules += element(true, kDigits[digits[pair] - '0'][i]);
            modules += element(false, kDigits[digits[pair + 1] - '0'][i]);
        }
    }
    return barsPicture(modules + "11101");
}

std::shared_ptr<UIImage> codabarPicture(const std::string& text) {
    // Each character's seven elements, bar first, wide (1) or narrow (0).
    static const std::string kCharacters = "0123456789-$:/.+ABCD";
    static const char* const kCodes[] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                         "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                         "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};
    std::string modules;
    for (const char character : text) {
        // The text must consist of characters in kCharacters and bring its own start and stop
        // letters, as none are added here.
        const char* code = kCodes[kCharacters.find(character)];
        // Even positions are bars and odd ones spaces, three modules if wide: '0' (0000011)
        // becomes 10101000111.
        for (int i = 0; i < 7; ++i) {
            modules += std::string(code[i] == '1' ? 3 : 1, i % 2 == 0 ? '1' : '0');
        }
        // A narrow space separates characters; after the last one it merges into the light margin.
        modules += "0";
    }
    return barsPicture(modules);
}

std::shared_ptr<UIImage> barsPicture(const std::string& modules) {
    constexpr int kModule = 4;
    constexpr int kQuiet = 11;
    constexpr int kHeight = 240;
    Bitmap bars(static_cast<int>(modules.size() + 2 * kQuiet) * kModule, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < bars.width(); ++x) {
            // Negative inside the left margin: x = 43 gives 10 - 11 = -1 and x = 44 gives module
            // 0. Both margins stay light because of the range test that follows.
            const int module = x / kModule - kQuiet;
            const bool dark = module >= 0 && module < static_cast<int>(modules.size()) &&
                              modules[static_cast<std::size_t>(module)] == '1';
            std::uint8_t* pixel = bars.pixel(x, y);
            pixel[0] = pixel[1] = pixel[2] = dark ? 0 : 255;
            pixel[3] = 255;
        }
    }
    return std::make_shared<UIImage>(std::move(bars));
}

Bitmap structuredQRBitmap(const std::string& data) {
    constexpr int kPixelsPerModule = 2;
    constexpr int kQuietModules = 4;
    // The library splits the data over a linked list of version 40 symbols, or returns null if it
    // cannot; the deleter frees the whole list.
    const std::unique_ptr<QRcode_List, decltype(&QRcode_List_free)> symbols(
        QRcode_encodeDataStructured(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()),
                                    40, QR_ECLEVEL_L),
        QRcode_List_free);
    if (!symbols) {
        throw std::runtime_error("structuredQRBitmap: the data does not fit");
    }
    // All symbols share one version and so one width: 177 modules, which makes each square (177 +
    // 8) * 2 = 370 pixels wide.
    const int modules = symbols->code->width;
    const int side = (modules + 2 * kQuietModules) * kPixelsPerModule;
    Bitmap pixels(side * QRcode_List_size(symbols.get()), side);
    // Sets alpha along with the colours, so the picture is opaque white and only dark modules need
    // painting.
    std::fill(pixels.rgba().begin(), pixels.rgba().end(), 255);
    int left = 0;
    for (const QRcode_List* symbol = symbols.get(); symbol; symbol = symbol->next, left += side) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int row = y / kPixelsPerModule - kQuietModules;
                const int column = x / kPixelsPerModule - kQuietModules;
                // The lowest bit of each byte is the module's colour; the other bits describe its
                // role in the symbol and must be masked off.
                const bool dark = row >= 0 && row < modules && column >= 0 && column < modules &&
                                  (symbol->code->data[row * modules + column] & 1) != 0;
                if (dark) {
                    std::uint8_t* pixel = pixels.pixel(left + x, y);
                    pixel[0] = pixel[1] = pixel[2] = 0;
                }
            }
        }
    }
    return pixels;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A failed open leaves the stream in a failed state, so this one test covers opening as well
    // as writing.
    if (!out) {
        throw std::runtime_error("test picture not written: " + path.string());
    }
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty instead of throwing.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace quelto::testing
