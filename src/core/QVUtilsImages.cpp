// QVUtils: the shake, small pictures, MIME types and the privacy questions.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <map>

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/BoundedMemo.h"
#include "foundation/DispatchQueue.h"
#include "services/ALAssetsLibrary.h"
#include "services/AVAudioSession.h"
#include "services/AVCaptureDevice.h"
#include "ui/CAAnimation.h"
#include "ui/UIImage.h"
#include "ui/UIScreen.h"
#include "ui/UIView.h"
#include "ui/UprightPixels.h"

namespace quelto {

namespace {

// Whether the pixel centre (x, y) lies inside a rounded rectangle of `width` by `height`.
bool insideRoundedRect(double x, double y, double width, double height, double radius) {
    // Holding the radius to half the shorter side also keeps the upper bounds of the next two
    // clamps from falling below their lower ones, which std::clamp does not allow.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    // (cx, cy) is the nearest point of the inner rectangle left after taking the radius off each
    // side, so the distance test matters near the corners alone. With 20 by 20 and radius 5, (0.5,
    // 0.5) gives 4.5² + 4.5² = 40.5 > 25, outside; (0.5, 10.5) gives 20.25, inside.
    const double cx = std::clamp(x, radius, width - radius);
    const double cy = std::clamp(y, radius, height - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Screens resize the same named icons to the same few sizes each time a row or a view shows
// them, so those are made once. Only small named pictures are kept: the memo holds their
// sources, which the named pictures' own store holds anyway.
constexpr std::size_t kRememberedIcons = 64;
// Counted in the stored bitmap's pixels, not in points, and inclusive: a side of 256 still passes.
constexpr int kLargestIconSide = 256;

// The key owns its source, so while an entry lives the picture's address cannot be reused by
// another and match by mistake. The scale is part of the key because equal pixel sizes at
// different scales are pictures of different point sizes.
struct ResizedIconKey {
    std::shared_ptr<UIImage> source;
    std::string name;  // a source's name may be changed after it was first resized
    int width = 0;
    int height = 0;
    double scale = 1;
    friend bool operator==(const ResizedIconKey&, const ResizedIconKey&) = default;
};

struct ResizedIconKeyHash {
    std::size_t operator()(const ResizedIconKey& key) const {
        std::size_t hash = std::hash<UIImage*>()(key.source.get());
        for (const std::size_t part : {std::hash<std::string>()(key.name), std::hash<int>()(key.width),
                                       std::hash<int>()(key.height), std::hash<double>()(key.scale)}) {
            // Mixing in the running hash makes the order of the parts count, so 40 by 20 and 20 by
            // 40 do not simply cancel to the same value as with a plain XOR. A field added to the
            // key belongs in this list too, or keys differing in it alone will collide.
            hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

bool isIcon(const UIImage& image) {
    return !image.name().empty() && image.bitmap().width() <= kLargestIconSide &&
           image.bitmap().height() <= kLargestIconSide;
}

std::shared_ptr<UIImage> resizedPicture(const UIImage& image, int width, int height, double scale) {
    // Drawn as seen: a camera picture stored turned comes out upright.
    auto resized = std::make_shared<UIImage>(UprightPixels(image).get().resized(width, height), scale);
    // The name goes along so that a result which is resized again can still count as an icon.
    resized->setName(image.name());
    return resized;
}

}  // namespace

void QVUtils::shakeX(UIView* view) { shakeXWithOffset(20, 0.85, 1, 5, view); }

void QVUtils::smallShakeX(UIView* view) { shakeXWithOffset(5, 0.85, 0.5, 3, view); }

// Each round adds a swing to the left and a weaker one to the right, then shrinks the offset by
// breakFactor twice. smallShakeX around x = 100 gives 95 and 104.25, then about 96.39 and 103.07,
// then about 97.39 and 102.22. The whole run takes `duration`, however many swings there are.
void QVUtils::shakeXWithOffset(double offset, double breakFactor, double duration, int maxShakes, UIView* view) {
    if (!view) {
        return;
    }
    auto animation = CAKeyframeAnimation::animationWithKeyPath("position");
    animation->duration = duration;
    // The values are absolute positions worked out from the centre at this moment; the view's own
    // centre is not changed here.
    const CGPoint centre = view->center();
    if (offset > 0.01) {
        for (int made = 0; made < maxShakes;) {
            animation->values.push_back(CGPointMake(centre.x - offset, centre.y));
            animation->values.push_back(CGPointMake(centre.x + offset * breakFactor, centre.y));
            if (++made == maxShakes) {
                break;
            }
            offset = offset * breakFactor * breakFactor;
            // Swings of a hundredth of a point or less are dropped, so fewer than maxShakes rounds
            // may be made. Written as a negation, the test also ends the loop when the offset is
            // not a number.
            if (!(offset > 0.01)) {
                break;
            }
        }
    }
    view->layer().addAnimation(std::move(animation), "position");
}

std::shared_ptr<UIImage> QVUtils::createImageFromColor(const UIColor& color) {
    return QVBtn::imageWithColor(color, CGSizeMake(1, 1));
}

std::shared_ptr<UIImage> QVUtils::resizeImage(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    const double scale = UIScreen::mainScreen().scale();
    // `size` is in points and the bitmap in pixels. Rounding matters: 33.3 points at scale 3 is
    // 99.9, which a plain cast would cut to 99 instead of 100.
    const int width = static_cast<int>(std::lround(size.width * scale));
    const int height = static_cast<int>(std::lround(size.height * scale));
    // Large or unnamed pictures are drawn anew on each call, so they do not fill the memo or stay
    // alive through it.
    if (!isIcon(*image)) {
        return resizedPicture(*image, width, height, scale);
    }
    static BoundedMemo<ResizedIconKey, std::shared_ptr<UIImage>, ResizedIconKeyHash> icons(kRememberedIcons);
    return icons.get(ResizedIconKey{image, image->name(), width, height, scale},
                     [&] { return resizedPicture(*image, width, height, scale); });
}

std::shared_ptr<UIImage> QVUtils::CropSqureImage(const std::shared_ptr<UIImage>& image) {
    if (!image) {
        return nullptr;
    }
    const Bitmap& source = image->bitmap();
    // The square is measured on a size two pixels smaller each way, so a source of two pixels or
    // fewer on a side gives null. For 101 by 51, a = 99, b = 49 and side = 49: columns 25 to 73
    // and rows 0 to 48 are kept. For 100 by 51 the left edge falls at 24.5, so columns 24 to 73
    // are kept and the cut is 50 by 49.
    const float a = static_cast<float>(source.width() - 2);
    const float b = static_cast<float>(source.height() - 2);
    const float side = std::min(a, b);
    if (side <= 0) {
        return nullptr;
    }
    // The cut covers every pixel the rectangle touches, as the platform's cut does.
    const int x0 = static_cast<int>(std::floor((a - side) / 2));
    const int y0 = static_cast<int>(std::floor((b - side) / 2));
    const int x1 = std::min(source.width(), static_cast<int>(std::ceil((a - side) / 2 + side)));
    const int y1 = std::min(source.height(), static_cast<int>(std::ceil((b - side) / 2 + side)));
    Bitmap cut(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y) {
        // Four bytes a pixel, rows stored without gaps. The cast comes before the multiplication
        // so that the offset is computed in the wide type.
        const auto* row = source.rgba().data() + (static_cast<std::size_t>(y) * source.width() + x0) * 4;
        std::copy(row, row + static_cast<std::size_t>(x1 - x0) * 4, cut.pixel(0, y - y0));
    }
    // The pixels were cut as stored, not turned upright, so the orientation has to go along for
    // the picture to be seen the right way up.
    return std::make_shared<UIImage>(std::move(cut), 1.0, image->imageOrientation());
}

std::shared_ptr<UIImage> QVUtils::roundedRectImageFromImage(const std::shared_ptr<UIImage>& image, CGSize size,
                                                            float radius) {
    std::shared_ptr<UIImage> resized = resizeImage(image, size);
    if (!resized) {
        return nullptr;
    }
    // A copy, because resizeImage may have returned the shared icon; clearing corners in that one
    // would change it for everybody who shows it.
    Bitmap bitmap = resized->bitmap();
    const double scale = resized->scale();
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // The radius is given in points and multiplied up to pixels here. The half added to x
            // and y tests each pixel at its centre.
            if (!insideRoundedRect(x + 0.5, y + 0.5, bitmap.width(), bitmap.height(), radius * scale)) {
                // Zeroes colour and alpha together, so the corner is fully transparent; a pixel is
                // kept or cleared whole, with no softened edge.
                std::fill(bitmap.pixel(x, y), bitmap.pixel(x, y) + 4, 0);
            }
        }
    }
    return std::make_shared<UIImage>(std::move(bitmap), scale);
}

std::string QVUtils::getFileMIME(const std::filesystem::path& path) {
    // The preferred MIME types of the system's type identifiers for the extensions the app
    // handles.
    static const std::map<std::string, std::string> kTypes = {
        {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},     {"png", "image/png"},
        {"gif", "image/gif"},        {"bmp", "image/bmp"},       {"tif", "image/tiff"},
        {"tiff", "image/tiff"},      {"amr", "audio/amr"},       {"wav", "audio/vnd.wave"},
        {"mp3", "audio/mpeg"},       {"m4a", "audio/mp4"},       {"aac", "audio/aac"},
        {"caf", "audio/x-caf"},      {"mp4", "video/mp4"},       {"mov", "video/quicktime"},
        {"txt", "text/plain"},       {"html", "text/html"},      {"htm", "text/html"},
        {"json", "application/json"}, {"pdf", "application/pdf"}, {"zip", "application/zip"},
    };
    std::string extension = path.extension().string();
    // extension() includes the dot, while the table's keys have none: "a.JPG" gives ".JPG", then
    // "JPG", then "jpg". A name such as ".png" has no extension by the library's rules and ends in
    // the fallback.
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    // The parameter is unsigned char because std::tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = kTypes.find(extension);
    // The type comes from the name alone; the file is not opened and need not exist.
    return found == kTypes.end() ? "application/octet-stream" : found->second;
}

void QVUtils::havePhotoPermission(std::function<void(bool)> handle) {
    const ALAuthorizationStatus status = ALAssetsLibrary::authorizationStatus();
    // A decided status is answered at once, before this call returns; the undecided case below
    // depends on the library's callbacks.
    if (status != ALAuthorizationStatus::NotDetermined) {
        handle(status == ALAuthorizationStatus::Authorized);
        return;
    }
    // Both callbacks need the handler but one of them will use it, so they share a single copy.
    // Listing the groups serves to make the system ask the user; the groups themselves are
    // ignored.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(handle));
    ALAssetsLibrary::defaultAssetsLibrary().enumerateGroups(
        [shared](const std::optional<std::string>& /*group*/, bool& stop) {
            // Ends the listing at its first call, so the handler is not called again for each
            // further group.
            stop = true;
            (*shared)(true);
        },
        [shared] { (*shared)(false); });
}

void QVUtils::havePhotoPermissionWithoutDetermined(const std::function<void(bool)>& handle) {
    const ALAuthorizationStatus status = ALAssetsLibrary::authorizationStatus();
    // Undecided counts as allowed, and the user is not asked here; what follows may still bring up
    // the system's question.
    handle(status == ALAuthorizationStatus::Authorized || status == ALAuthorizationStatus::NotDetermined);
}

void QVUtils::haveCameraPermission(std::function<void(bool)> handle) {
    const AVAuthorizationStatus status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
    if (status != AVAuthorizationStatus::NotDetermined) {
        handle(status == AVAuthorizationStatus::Authorized);
        return;
    }
    // The answer to the question may arrive on another thread, so it is passed to the main queue.
    // An already decided status is answered above on the caller's own thread, before returning.
    DispatchQueue& main = DispatchQueue::main();
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&main, handle = std::move(handle)](bool granted) {
        main.async([handle, granted] { handle(granted); });
    });
}

void QVUtils::haveCameraPermissionWithoutDetermined(const std::function<void(bool)>& handle) {
    const AVAuthorizationStatus status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
    handle(status == AVAuthorizationStatus::Authorized || status == AVAuthorizationStatus::NotDetermined);
}

bool QVUtils::haveMicrophonePermission() {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    // Where the session has no such permission to ask for, recording counts as allowed.
    if (!session.offersRecordPermission()) {
        return true;
    }
    // std::promise cannot be copied, so it is held through a shared pointer, which lets the
    // callback be copied and keeps the promise alive until the answer. It takes one value: a
    // second answer would throw.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> granted = answer->get_future();
    session.requestRecordPermission([answer](bool value) { answer->set_value(value); });
    return granted.get();
}

}  // namespace quelto
