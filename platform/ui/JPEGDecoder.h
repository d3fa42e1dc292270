#pragma once
// One JPEG read through libjpeg, a step at a time: the header, then the settings and the
// start, then the rows. libjpeg reports a fatal error, and here every warning too (a file cut
// short, corrupt data), by jumping out of the call that met it; the step answers false and
// every later one does too. Nothing of the picture is allocated by the caller before the
// start, which reads a progressive file whole within the decoder's memory limit.
//
// Rows come as RGBA. CMYK and YCCK files come converted: the ink Adobe's programs write
// inverted (marked by their Adobe segment) is read as they mean it.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace quelto {

class JPEGDecoder {
public:
    // `data` must outlive the decoder; libjpeg's own memory stays within `maxMemory` bytes.
    JPEGDecoder(const std::vector<std::uint8_t>& data, std::size_t maxMemory);
    ~JPEGDecoder();
    JPEGDecoder(const JPEGDecoder&) = delete;
    JPEGDecoder& operator=(const JPEGDecoder&) = delete;

    // Reads the markers up to the first scan.
    bool readHeader();
    // After the header: the stored size and kind.
    std::uint64_t width() const { return info_.image_width; }
    std::uint64_t height() const { return info_.image_height; }
    bool isProgressive() const { return info_.progressive_mode; }
    bool isInk() const { return info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK; }

    // Starts the output at `eighths`/8 of the stored size (1 to 8), with accurate DCT and
    // smooth upsampling, failing once the file goes past `maxScans` scans.
    bool start(int eighths, int maxScans);
    // After the start: the size rows come at.
    int outputWidth() const { return static_cast<int>(info_.output_width); }
    int outputHeight() const { return static_cast<int>(info_.output_height); }
    // Narrows the rows to the columns from `left`, `span` wide, widened by libjpeg to whole
    // blocks (both are updated), and skips the next `rows` rows.
    bool crop(unsigned& left, unsigned& span);
    bool skipRows(unsigned rows);
    // The next row, 4 bytes a pixel of the output (or cropped) width.
    bool readRow(std::uint8_t* row);
    // Reads on to the end of the file, so a damaged ending fails too.
    bool finish();

private:
    struct Errors {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };
    struct ScanLimit {
        jpeg_progress_mgr manager;
        int maxScans;
    };

    [[noreturn]] static void jumpBack(j_common_ptr info);
    static void onMessage(j_common_ptr info, int level);
    static void checkScans(j_common_ptr info);
    // Runs a step of plain libjpeg calls, catching its jump.
    template <typename Step>
    bool attempt(const Step& step);
    void inkToRGBA(std::uint8_t* row, std::size_t pixels) const;

    jpeg_decompress_struct info_{};
    Errors errors_{};
    ScanLimit scanLimit_{};
    bool failed_ = false;
    bool started_ = false;
    unsigned rowWidth_ = 0;
};

}  // namespace quelto
