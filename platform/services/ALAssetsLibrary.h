#pragma once
// Stand-in for the photo album's library. The album is a folder of pictures (JPEG or PNG
// files) in the app home, "PhotoLibrary"; the platform layer or a test puts pictures there.
// An asset's address names a picture of that folder by its name,
// "assets-library://asset/asset.JPG?id=<name without extension>&ext=JPG"; the library finds it
// by comparing the folder's own file names, so no address can reach outside the folder.
//
// The system's authorisation status and the user's answer are set by the platform layer or a
// test; the first access asks the user. Group enumeration answers on the main queue, as the
// platform's library does; asset lookups and writes answer on the library's own queue, so a
// caller may wait for them on any other thread, the main thread included.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/ALAsset.h"
#include "services/PrivacyQuestion.h"

namespace quelto {

class DispatchQueue;
class UIImage;

using ALAuthorizationStatus = AVAuthorizationStatus;

class ALAssetsLibrary {
public:
    // Called with each group's name, then once with none at the end; setting `stop` ends it.
    using GroupBlock = std::function<void(const std::optional<std::string>& group, bool& stop)>;
    // The asset, or none when the address names no picture of the album.
    using ResultBlock = std::function<void(std::shared_ptr<ALAsset> asset)>;
    using FailureBlock = std::function<void(const std::string& error)>;
    // The new picture's address, or none with the reason.
    using WriteBlock = std::function<void(std::optional<std::string> assetURL, const std::string& error)>;

    ALAssetsLibrary();
    ~ALAssetsLibrary();
    ALAssetsLibrary(const ALAssetsLibrary&) = delete;
    ALAssetsLibrary& operator=(const ALAssetsLibrary&) = delete;

    static ALAssetsLibrary& defaultAssetsLibrary();
    static ALAuthorizationStatus authorizationStatus();

    void enumerateGroups(GroupBlock usingBlock, std::function<void()> failureBlock);
    // Fails when the user refuses access.
    void assetForURL(const std::string& assetURL, ResultBlock resultBlock, FailureBlock failureBlock);
    // Puts the picture, upright, into the album as a new JPEG under a new name. Fails when the
    // user refuses access or the file cannot be written.
    void writeImageToSavedPhotosAlbum(std::shared_ptr<UIImage> image, WriteBlock completionBlock);

    // The album folder, made when missing.
    static std::filesystem::path albumFolder();
    // The address of the album picture `fileName`; none for a name the addresses cannot carry
    // (letters, digits, "_" and "-" before one extension).
    static std::optional<std::string> assetURLForFileName(const std::string& fileName);

    // What the system and the user will say about the album.
    PrivacyQuestion& photosQuestion() { return photos_; }
    void setGroups(std::vector<std::string> groups);

private:
    std::shared_ptr<ALAsset> findAsset(const std::string& assetURL) const;

    std::mutex mutex_;
    PrivacyQuestion photos_;
    std::vector<std::string> groups_{"Camera Roll"};
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace quelto
