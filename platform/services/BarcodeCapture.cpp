/*
 * Turns pictures into camera frames and decodes them for the running readers. Starting enters a
 * reader in a list shared through the application context; holdUpPicture walks that list, has each
 * reader compose its own frame and passes it to captureFrame, which shows it, decodes it and
 * reports to the delegate. The list holds weak pointers, so it never keeps a reader alive.
 */
#include "services/BarcodeCapture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/AppContext.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {

namespace {

// The readers of the context that run now, oldest first.
struct RunningBarcodeCaptures {
    std::vector<std::weak_ptr<BarcodeCapture>> captures;
};

std::vector<std::weak_ptr<BarcodeCapture>>& runningCaptures() {
    return AppContext::current().shared<RunningBarcodeCaptures>().captures;
}

// The grey of a dark room, and how much of the scan rectangle a held picture fills.
constexpr std::uint8_t kRoomGrey = 38;
constexpr double kHeldShare = 0.9;

// `pixels` laid over white, as a picture printed on paper shows.
void printOnWhite(Bitmap& pixels) {
    std::vector<std::uint8_t>& rgba = pixels.rgba();
    for (std::size_t at = 0; at + 3 < rgba.size(); at += 4) {
        const int alpha = rgba[at + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Colour is weighted by alpha and white by the rest: black at alpha 128 becomes 255 *
            // 127 / 255 = 127, and a fully transparent pixel becomes white.
            rgba[at + channel] = static_cast<std::uint8_t>((rgba[at + channel] * alpha + 255 * (255 - alpha)) / 255);
        }
        rgba[at + 3] = 255;
    }
}

// Copies `picture` into `frame` with its top left at (left, top); both opaque.
void place(Bitmap& frame, const Bitmap& picture, int left, int top) {
    for (int y = 0; y < picture.height(); ++y) {
        const int row = top + y;
        // Rows and columns outside the frame are skipped, since a scan rectangle reaching past the
        // edge can put part of the picture there.
        if (row < 0 || row >= frame.height()) {
            continue;
        }
        for (int x = 0; x < picture.width(); ++x) {
            const int column = left + x;
            if (column >= 0 && column < frame.width()) {
                const std::uint8_t* from = picture.rgba().data() + (static_cast<std::size_t>(y) * picture.width() + x) * 4;
                std::copy(from, from + 4, frame.pixel(column, row));
            }
        }
    }
}

}  // namespace

BarcodeCapture::BarcodeCapture() : layer_(std::make_shared<UIImageView>()) {
    layer_->setBackgroundColor(UIColor::fromRGB(kRoomGrey, kRoomGrey, kRoomGrey));
    // Stretches each axis on its own, matching the separate factors in scanRectInFrame.
    layer_->setContentMode(UIViewContentMode::ScaleToFill);
    layer_->setClipsToBounds(true);
}

// Readers gone are dropped from the list as it is next used.
BarcodeCapture::~BarcodeCapture() = default;

void BarcodeCapture::start() {
    if (running_) {
        return;
    }
    running_ = true;
    std::erase_if(runningCaptures(), [](const std::weak_ptr<BarcodeCapture>& capture) { return capture.expired(); });
    // The reader must be owned by a shared_ptr; otherwise this weak pointer is empty and
    // holdUpPicture passes the reader over. The early return above keeps a second start from
    // listing it twice.
    runningCaptures().push_back(weak_from_this());
}

void BarcodeCapture::stop() {
    running_ = false;
    std::erase_if(runningCaptures(), [this](const std::weak_ptr<BarcodeCapture>& capture) {
        const auto held = capture.lock();
        return !held || held.get() == this;
    });
}

CGSize BarcodeCapture::frameSize() const {
    const CGSize preview = layer_->bounds().size;
    // Before layout the reader's own space stands in for the preview, giving 640 by 960 pixels.
    if (preview.width < 1 || preview.height < 1) {
        return CGSizeMake(kSpaceWidth * kFrameScale, kSpaceHeight * kFrameScale);
    }
    return CGSizeMake(std::round(preview.width * kFrameScale), std::round(preview.height * kFrameScale));
}

CGRect BarcodeCapture::scanRectInFrame(CGSize frame) const {
    // In a 640 by 960 frame both factors are 2, so a scan rectangle at (40, 100) sized 240 by 240
    // becomes (80, 200) sized 480 by 480.
    const double across = frame.width / kSpaceWidth;
    const double down = frame.height / kSpaceHeight;
    return CGRectMake(scanRect_.origin.x * across, scanRect_.origin.y * down, scanRect_.size.width * across,
                      scanRect_.size.height * down);
}

void BarcodeCapture::captureFrame(const Bitmap& frame) {
    // Widened before multiplying so that the pixel count cannot overflow int. A frame refused here
    // is not shown either.
    if (frame.empty() || static_cast<long long>(frame.width()) * frame.height() > BarcodeDecoder::kMaxPixels) {
        return;
    }
    layer_->setImage(std::make_shared<UIImage>(frame, kFrameScale));
    if (!running_) {
        return;
    }
    const CGSize size = CGSizeMake(frame.width(), frame.height());
    const std::vector<BarcodeResult> found = BarcodeDecoder::decode(frame, scanRectInFrame(size));
    if (!found.empty() && delegate_ != nullptr) {
        // Comes last because the delegate may stop this reader from within the call.
        delegate_->captureResult(this, found.front());
    }
}

Bitmap BarcodeCapture::frameHolding(const UIImage& picture) const {
    const CGSize size = frameSize();
    Bitmap frame(static_cast<int>(size.width), static_cast<int>(size.height));
    for (std::size_t at = 0; at + 3 < frame.rgba().size(); at += 4) {
        frame.rgba()[at] = frame.rgba()[at + 1] = frame.rgba()[at + 2] = kRoomGrey;
        frame.rgba()[at + 3] = 255;
    }
    Bitmap printed = picture.uprightBitmap();
    // An empty picture leaves just the dark room, and returning here also avoids dividing by a
    // zero width or height below.
    if (printed.empty()) {
        return frame;
    }
    printOnWhite(printed);
    const CGRect target = scanRectInFrame(size);
    // The smaller ratio makes the picture fit both ways. A 100 by 100 picture in a 640 by 960
    // target gets 0.9 * 6.4 = 5.76, so it is 576 pixels square with its top left at (32, 192). The
    // minimum of 1 below keeps a very thin picture from vanishing.
    const double scale = kHeldShare * std::min(target.size.width / printed.width(), target.size.height / printed.height());
    const int width = std::max(1, static_cast<int>(std::lround(printed.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(printed.height() * scale)));
    place(frame, printed.resized(width, height),
          static_cast<int>(std::lround(CGRectGetMidX(target) - width / 2.0)),
          static_cast<int>(std::lround(CGRectGetMidY(target) - height / 2.0)));
    return frame;
}

bool BarcodeCapture::holdUpPicture(const UIImage& picture) {
    // Strong references are gathered first because delegates may start or stop readers, which
    // changes the shared list and would invalidate a loop over it. They also keep each reader
    // alive through its callback.
    std::vector<std::shared_ptr<BarcodeCapture>> running;
    for (const auto& capture : runningCaptures()) {
        if (auto held = capture.lock()) {
            running.push_back(std::move(held));
        }
    }
    // A reader may stop others, or itself, while it reports.
    for (const auto& capture : running) {
        if (capture->running()) {
            capture->captureFrame(capture->frameHolding(picture));
        }
    }
    // True means that a reader was listed when the call began, not that a code was found.
    return !running.empty();
}

}  // namespace quelto
