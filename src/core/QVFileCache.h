#pragma once
// The photo files: pictures taken or picked are written as JPEG files under
// Documents/Camera_Cache before they are uploaded, reduced to upload sizes unless sent at full
// size. Also the reduced size predicted before a file exists, the stored paths re-rooted after
// the app's folder moved, the image downloader's cache seeded with an uploaded picture, and
// the image service's addresses of a picture's thumbnails.
//
// No state of its own: every operation runs on whatever thread calls it (uploads call the
// stores off the main thread). Paths that come from records are only used inside the app home.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class ALAsset;
class QVMediaFile;
class UIImage;
enum class UIImageOrientation;

class QVFileCache {
public:
    static QVFileCache& sharedInstance();

    // A new "<UUID>.jpg" path in the folder, which is made when missing; none when it cannot be.
    std::optional<std::string> generateCameraCacheFilePath() const;
    // The stored path's file in the current folder; none unless the path holds "Camera_Cache"
    // followed by "/" and one name this class makes.
    std::optional<std::string> generateNewCameraCacheFilePath(const std::string& storedPath) const;
    // The part of the path after the documents folder.
    std::optional<std::string> getShortCameraCacheFilePath(const std::string& path) const;

    // The size the reduction gives a picture of `size` pixels whose file has `fileSize` bytes.
    CGSize getCacheImageDestSize(CGSize size, std::int64_t fileSize) const;
    // The picture at full size, its quality lowered until the file has at most `origin` bytes.
    std::optional<std::string> cacheImageFromCameraWithoutHandle(const std::shared_ptr<UIImage>& image,
                                                                 std::uint64_t origin) const;
    // The picture reduced to its upload size.
    std::optional<std::string> cacheImageFromCamera(const std::shared_ptr<UIImage>& image) const;
    // The same for a photo file's bytes (JPEG or PNG) whose stored pixels have `orientation`. A
    // JPEG that surely needs reducing is decoded only at the scale its reduced size needs.
    std::optional<std::string> cacheImageFromPhotoData(const std::vector<std::uint8_t>& data,
                                                       UIImageOrientation orientation) const;

    // The album picture at full resolution, upright.
    std::shared_ptr<UIImage> getCacheImageFromAssets(const std::shared_ptr<ALAsset>& asset) const;
    std::optional<std::string> cacheImageFromAssetsWithOutHandle(const std::shared_ptr<ALAsset>& asset) const;
    std::optional<std::string> cacheImageFromAssets(const std::shared_ptr<ALAsset>& asset) const;

    // Stores the local copy's picture in the image downloader's cache under the file's address.
    void cacheImageToWebImageDiskCache(const QVMediaFile& file) const;

    // The file's address with the storage's prefix replaced by the image service's.
    std::optional<std::string> getImageCNDURL(const QVMediaFile& file) const;
    std::optional<std::string> getThumbnailURLForPublish(const QVMediaFile& file) const;
    // Whether the full-size picture is worth offering: large, and not in the downloader's cache.
    bool needDownloadOriginImage(const QVMediaFile& file) const;
    std::optional<std::string> getLargeThumbnailURLForPublish(const QVMediaFile& file) const;
    std::optional<std::string> getThumbnailURLForAvtar(const std::optional<std::string>& avatarURL) const;
};

}  // namespace quelto
