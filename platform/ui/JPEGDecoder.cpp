/*
 * Turns libjpeg's error callbacks into false return values. Decoding calls run as steps inside
 * attempt, which sets the jump target for jumpBack; the first failure sets failed_, and attempt
 * refuses every step after it. The expected order is readHeader, start, optionally crop and
 * skipRows, readRow for the rows, then finish.
 */
#include "ui/JPEGDecoder.h"

namespace quelto {

JPEGDecoder::JPEGDecoder(const std::vector<std::uint8_t>& data, std::size_t maxMemory) {
    // The error manager must be in place before jpeg_create_decompress, which can itself report an
    // error.
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = jumpBack;
    errors_.manager.emit_message = onMessage;
    attempt([&] {
        jpeg_create_decompress(&info_);
        // The memory manager exists only once the decompressor is created, so the limit can't be
        // set earlier.
        info_.mem->max_memory_to_use = static_cast<long>(maxMemory);
        jpeg_mem_src(&info_, data.data(), static_cast<unsigned long>(data.size()));
    });
}

JPEGDecoder::~JPEGDecoder() { jpeg_destroy_decompress(&info_); }

// The cast holds because manager is the first member of Errors; it must stay first. ScanLimit
// relies on the same layout in checkScans.
void JPEGDecoder::jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }

// Warnings (level -1) end the decoding: TurboJPEG's decoder refused such files too.
void JPEGDecoder::onMessage(j_common_ptr info, int level) {
    if (level < 0) {
        jumpBack(info);
    }
}

void JPEGDecoder::checkScans(j_common_ptr info) {
    const auto* limit = reinterpret_cast<const ScanLimit*>(info->progress);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > limit->maxScans) {
        jumpBack(info);
    }
}

// The frames a jump leaves (this one's and the step's) hold no C++ object with a destructor.
template <typename Step>
bool JPEGDecoder::attempt(const Step& step) {
    if (failed_) {
        return false;
    }
    // setjmp returns 0 when it sets the target and 1 when jumpBack lands here. The target is valid
    // only while this call is running, so a libjpeg call that may fail belongs inside a step.
    if (setjmp(errors_.jump) != 0) {
        failed_ = true;
        return false;
    }
    step();
    return true;
}

bool JPEGDecoder::readHeader() {
    return attempt([this] {
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) {
            jumpBack(reinterpret_cast<j_common_ptr>(&info_));
        }
    });
}

bool JPEGDecoder::start(int eighths, int maxScans) {
    scanLimit_.manager.progress_monitor = checkScans;
    scanLimit_.maxScans = maxScans;
    info_.progress = &scanLimit_.manager;
    // These settings must follow readHeader, which fills in libjpeg's defaults. Sizes round up: a
    // width of 1001 at 4 eighths gives 501.
    info_.scale_num = static_cast<unsigned>(eighths);
    info_.scale_denom = 8;
    info_.dct_method = JDCT_ISLOW;
    info_.do_fancy_upsampling = TRUE;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so ink rows are converted in readRow.
    info_.out_color_space = isInk() ? JCS_CMYK : JCS_EXT_RGBA;
    started_ = attempt([this] { jpeg_start_decompress(&info_); });
    rowWidth_ = info_.output_width;
    return started_;
}

bool JPEGDecoder::crop(unsigned& left, unsigned& span) {
    JDIMENSION x = left;
    JDIMENSION width = span;
    if (!attempt([&] { jpeg_crop_scanline(&info_, &x, &width); })) {
        return false;
    }
    // The caller's values change only on success. With blocks 16 pixels wide, left 20 and span 10
    // become 16 and 14.
    left = x;
    span = width;
    rowWidth_ = width;
    return true;
}

bool JPEGDecoder::skipRows(unsigned rows) {
    return attempt([&] { jpeg_skip_scanlines(&info_, rows); });
}

bool JPEGDecoder::readRow(std::uint8_t* row) {
    JSAMPROW rows[1] = {row};
    if (!started_ || !attempt([&] {
            if (jpeg_read_scanlines(&info_, rows, 1) != 1) {
                jumpBack(reinterpret_cast<j_common_ptr>(&info_));
            }
        })) {
        return false;
    }
    if (isInk()) {
        inkToRGBA(row, rowWidth_);
    }
    return true;
}

bool JPEGDecoder::finish() {
    // libjpeg reports an error here if output rows remain, so they must all be read or skipped
    // first.
    return started_ && attempt([this] { jpeg_finish_decompress(&info_); });
}

// Plain CMYK is ink: red is (1 - C)(1 - K). Adobe's programs store each ink inverted, so
// there red is C K.
void JPEGDecoder::inkToRGBA(std::uint8_t* row, std::size_t pixels) const {
    const bool inverted = info_.saw_Adobe_marker;
    // Adding 127 rounds to the nearest value: plain ink with C = 55 and K = 155 gives (200 * 100 +
    // 127) / 255 = 78.
    const auto product = [](unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); };
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* pixel = row + i * 4;
        // Read before the loop, as the fourth byte is later overwritten with alpha.
        const unsigned key = inverted ? pixel[3] : 255u - pixel[3];
        for (int channel = 0; channel < 3; ++channel) {
            pixel[channel] = product(inverted ? pixel[channel] : 255u - pixel[channel], key);
        }
        pixel[3] = 255;
    }
}

}  // namespace quelto
