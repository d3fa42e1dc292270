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
    const std::size_t colon = address.find(':');
    std::transform(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return address;
}

}  // namespace

std::shared_ptr<PBPhoto> PBPhoto::photoWithURL(std::string address) {
    return std::make_shared<PBPhoto>(std::move(address));
}

std::shared_ptr<PBPhoto> PBPhoto::photoWithFilePath(std::string path) {
    return std::make_shared<PBPhoto>(std::string(kFileScheme) + path);
}

std::shared_ptr<PBPhoto> PBPhoto::photoWithImage(std::shared_ptr<UIImage> image) {
    return std::make_shared<PBPhoto>(std::move(image));
}

bool PBPhoto::isAlbumAddress() const { return addressHasScheme(address_, "assets-library"); }

bool PBPhoto::isWebAddress() const { return addressHasScheme(address_, "http") || addressHasScheme(address_, "https"); }

void PBPhoto::loadUnderlyingImageAndNotify() {
    if (loadingInProgress_) {
        return;
    }
    loadingInProgress_ = true;
    if (underlyingImage_) {
        imageLoadingComplete();
    } else {
        performLoadUnderlyingImageAndNotify();
    }
}

void PBPhoto::performLoadUnderlyingImageAndNotify() {
    if (image_) {
        underlyingImage_ = image_;
        imageLoadingComplete();
    } else if (isAlbumAddress()) {
        loadFromAlbum();
    } else if (isWebAddress()) {
        loadFromWeb();
    } else if (!address_.empty()) {
        loadFromFile();
    } else {
        imageLoadingComplete();
    }
}

void PBPhoto::loadFromAlbum() {
    std::weak_ptr<PBPhoto> weak = weak_from_this();
    ALAssetsLibrary::defaultAssetsLibrary().assetForURL(
        withLowerCaseScheme(address_),
        [weak](std::shared_ptr<ALAsset> asset) {
            std::shared_ptr<UIImage> picture = asset ? asset->defaultRepresentation().fullResolutionImage() : nullptr;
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
    if (!AppContext::current().home().contains(path)) {
        imageLoadingComplete();
        return;
    }
    std::weak_ptr<PBPhoto> weak = weak_from_this();
    DispatchQueue::global().async([weak, path = std::move(path)] {
        std::shared_ptr<UIImage> picture = UIImage::imageWithContentsOfFile(path);
        if (const auto photo = weak.lock()) {
            photo->finishOnMainQueue(std::move(picture));
        }
    });
}

void PBPhoto::loadFromWeb() {
    std::weak_ptr<PBPhoto> weak = weak_from_this();
    webImageOperation_ = WebImageManager::sharedInstance().loadImageWithURL(
        address_, {},
        [weak](std::shared_ptr<UIImage> picture) {
            if (const auto photo = weak.lock()) {
                photo->webImageOperation_.reset();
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
    const ProgressReport report{shared_from_this(),
                                static_cast<float>(static_cast<double>(received) / static_cast<double>(expected))};
    NotificationCenter::defaultCenter().post(Notification{kProgressNotification, report, nullptr, {}});
}

std::optional<float> PBPhoto::progressOf(const Notification& notification, const std::shared_ptr<PBPhoto>& photo) {
    const auto* report = notification.objectAs<ProgressReport>();
    if (!report || !photo || report->photo != photo) {
        return std::nullopt;
    }
    return std::clamp(report->progress, 0.0f, 1.0f);
}

// The picture is stored on the main thread, where the browser reads it.
void PBPhoto::finishOnMainQueue(std::shared_ptr<UIImage> image) {
    DispatchQueue::main().async([weak = weak_from_this(), image = std::move(image)]() mutable {
        if (const auto photo = weak.lock()) {
            photo->underlyingImage_ = std::move(image);
            photo->imageLoadingComplete();
        }
    });
}

void PBPhoto::imageLoadingComplete() {
    loadingInProgress_ = false;
    DispatchQueue::main().async([photo = shared_from_this()] {
        NotificationCenter::defaultCenter().post(kLoadingDidEndNotification, photo);
    });
}

void PBPhoto::unloadUnderlyingImage() {
    loadingInProgress_ = false;
    underlyingImage_.reset();
}

void PBPhoto::cancelAnyLoading() {
    if (webImageOperation_) {
        webImageOperation_->cancel();
        loadingInProgress_ = false;
    }
}

}  // namespace quelto
