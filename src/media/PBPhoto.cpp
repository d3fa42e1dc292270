/*
 * Loads a photo's picture from the one source its factory fixed. loadUnderlyingImageAndNotify is
 * the way in: it turns away a second request while loadingInProgress_ is set, then hands over to
 * the loader for the source. The loaders' paths meet in imageLoadingComplete, which clears the
 * flag and queues the notification. Pending reads and downloads hold the photo weakly, so one that
 * nobody owns any more is dropped without a notification.
 */
#include "media/PBPhoto.h"

#include <algorithm>
#include <cctype>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "services/ALAsset.h"
#include "services/ALAssetRepresentation.h"
#include "services/ALAssetsLibrary.h"
#include "services/WebImageManager.h"
#include "services/WebImageOperation.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

bool addressHasScheme(const std::string& address, std::string_view scheme) {
    if (address.size() <= scheme.size() || address[scheme.size()] != ':') {
        return false;
    }
    return std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

constexpr std::string_view kFileScheme = "file://";

// The library knows its addresses with the scheme in small letters.
std::string withLowerCaseScheme(std::string address) {
    // Needs a colon in the address. loadFromAlbum runs only for Source::Album, which
    // photoWithAssetURL gives only after addressHasScheme has found one.
    const std::size_t colon = address.find(':');
    std::transform(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return address;
}

}  // namespace

PBPhoto::PBPhoto(Source source, std::string address, std::shared_ptr<UIImage> image)
    : source_(source), address_(std::move(address)), image_(std::move(image)) {}

bool PBPhoto::isWebAddress(const std::string& address) {
    return addressHasScheme(address, "http") || addressHasScheme(address, "https");
}

// The address is kept even when it is refused; Source::None alone prevents the load.
std::shared_ptr<PBPhoto> PBPhoto::photoWithURL(std::string address) {
    const Source source = isWebAddress(address) ? Source::Web : Source::None;
    // The constructor is private, so std::make_shared can't be used. The photo must be owned by a
    // shared_ptr, since loading calls weak_from_this and shared_from_this.
    return std::shared_ptr<PBPhoto>(new PBPhoto(source, std::move(address), nullptr));
}

std::shared_ptr<PBPhoto> PBPhoto::photoWithFilePath(std::string path) {
    return std::shared_ptr<PBPhoto>(new PBPhoto(Source::File, std::move(path), nullptr));
}

std::shared_ptr<PBPhoto> PBPhoto::photoWithAssetURL(std::string address) {
    const Source source = addressHasScheme(address, "assets-library") ? Source::Album : Source::None;
    return std::shared_ptr<PBPhoto>(new PBPhoto(source, std::move(address), nullptr));
}

std::shared_ptr<PBPhoto> PBPhoto::photoWithImage(std::shared_ptr<UIImage> image) {
    // A null picture gives a photo without a source, whose load ends with no picture.
    const Source source = image ? Source::Image : Source::None;
    return std::shared_ptr<PBPhoto>(new PBPhoto(source, {}, std::move(image)));
}

// The source is copied without a new check, so a refused address stays refused. The caption and
// the loaded picture are not carried over.
std::shared_ptr<PBPhoto> PBPhoto::photoWithSameSource() const {
    return std::shared_ptr<PBPhoto>(new PBPhoto(source_, address_, image_));
}

void PBPhoto::loadUnderlyingImageAndNotify() {
    if (loadingInProgress_) {
        return;
    }
    // Set before the branch, because a picture at hand or in memory ends the load, and clears the
    // flag, within this very call.
    loadingInProgress_ = true;
    if (underlyingImage_) {
        imageLoadingComplete();
    } else {
        performLoadUnderlyingImageAndNotify();
    }
}

void PBPhoto::performLoadUnderlyingImageAndNotify() {
    switch (source_) {
        case Source::Image:
            // image_ keeps its own reference, so the picture can be restored after
            // unloadUnderlyingImage.
            underlyingImage_ = image_;
            imageLoadingComplete();
            break;
        case Source::Album:
            loadFromAlbum();
            break;
        case Source::Web:
            loadFromWeb();
            break;
        case Source::File:
            loadFromFile();
            break;
        case Source::None:
            imageLoadingComplete();
            break;
    }
}

void PBPhoto::loadFromAlbum() {
    std::weak_ptr<PBPhoto> weak = weak_from_this();
    ALAssetsLibrary::defaultAssetsLibrary().assetForURL(
        withLowerCaseScheme(address_),
        [weak](std::shared_ptr<ALAsset> asset) {
            // A missing asset ends the load like the failure callback does: with a null picture.
            std::shared_ptr<UIImage> picture = asset ? asset->defaultRepresentation().fullScreenImage() : nullptr;
            if (const auto photo = weak.lock()) {
                photo->finishOnMainQueue(std::move(picture));
            }
        },
        [weak](const std::string&) {
            if (const auto photo = weak.lock()) {
                photo->finishOnMainQueue(nullptr);
            }
        });
}

// Only a file inside the app's home is read.
void PBPhoto::loadFromFile() {
    std::string path = address_.starts_with(kFileScheme) ? address_.substr(kFileScheme.size()) : address_;
    // Checked before any work is queued; a path outside the home ends the load at once without a
    // picture.
    if (!AppContext::current().home().contains(path)) {
        imageLoadingComplete();
        return;
    }
    std::weak_ptr<PBPhoto> weak = weak_from_this();
    // The background block has its own copy of the path and locks the photo only after the read,
    // so a slow file doesn't keep an abandoned photo alive.
    DispatchQueue::global().async([weak, path = std::move(path)] {
        std::shared_ptr<UIImage> picture = UIImage::imageWithContentsOfFile(path);
        if (const auto photo = weak.lock()) {
            photo->finishOnMainQueue(std::move(picture));
        }
    });
}

void PBPhoto::loadFromWeb() {
    std::weak_ptr<PBPhoto> weak = weak_from_this();
    // Kept so that cancelAnyLoading can reach the download, and dropped at the end so that a later
    // cancel has nothing to stop.
    webImageOperation_ = WebImageManager::sharedInstance().loadImageWithURL(
        address_, {},
        [weak](std::shared_ptr<UIImage> picture) {
            if (const auto photo = weak.lock()) {
                photo->webImageOperation_.reset();
                // Stored directly, without the hop album and file reads make, so this relies on
                // the downloader calling back on the main thread.
                photo->underlyingImage_ = std::move(picture);
                photo->imageLoadingComplete();
            }
        },
        [weak](std::uint64_t received, std::uint64_t expected) {
            if (const auto photo = weak.lock()) {
                photo->postProgress(received, expected);
            }
        });
}

// Without a declared length there is nothing to measure against.
void PBPhoto::postProgress(std::uint64_t received, std::uint64_t expected) {
    if (expected == 0) {
        return;
    }
    // Divided as doubles and narrowed afterwards: 3000000 of 4000000 bytes gives 0.75. The report
    // owns the photo, which therefore outlives the broadcast.
    const ProgressReport report{shared_from_this(),
                                static_cast<float>(static_cast<double>(received) / static_cast<double>(expected))};
    NotificationCenter::defaultCenter().post(Notification{kProgressNotification, report, nullptr, {}});
}

std::optional<float> PBPhoto::progressOf(const Notification& notification, const std::shared_ptr<PBPhoto>& photo) {
    const auto* report = notification.objectAs<ProgressReport>();
    // Photos are compared by pointer, so two photos of the same address don't receive each other's
    // progress.
    if (!report || !photo || report->photo != photo) {
        return std::nullopt;
    }
    // 1200 bytes received of 1000 declared is 1.2 and comes out as 1.
    return std::clamp(report->progress, 0.0f, 1.0f);
}

// The picture is stored on the main thread, where the browser reads it.
void PBPhoto::finishOnMainQueue(std::shared_ptr<UIImage> image) {
    // The lambda is mutable so that the picture can be moved out of its capture. The photo is held
    // weakly here too and may vanish before the block runs.
    DispatchQueue::main().async([weak = weak_from_this(), image = std::move(image)]() mutable {
        if (const auto photo = weak.lock()) {
            photo->underlyingImage_ = std::move(image);
            photo->imageLoadingComplete();
        }
    });
}

void PBPhoto::imageLoadingComplete() {
    // Cleared before the notification goes out, so an observer may start another load from its
    // handler.
    loadingInProgress_ = false;
    // Queued even when already on the main thread, so the caller finishes before observers run.
    // The strong reference keeps the photo until they have been told.
    DispatchQueue::main().async([photo = shared_from_this()] {
        NotificationCenter::defaultCenter().post(kLoadingDidEndNotification, photo);
    });
}

// The source stays, so a later load can fetch the picture again.
void PBPhoto::unloadUnderlyingImage() {
    loadingInProgress_ = false;
    underlyingImage_.reset();
}

void PBPhoto::cancelAnyLoading() {
    // Album and file reads have no operation here, so for them this does nothing: they run to
    // their end and still notify.
    if (webImageOperation_) {
        webImageOperation_->cancel();
        loadingInProgress_ = false;
    }
}

}  // namespace quelto
