// Posts read back from the device's own tables: their local files and album pictures are
// looked up again for this run.

#include <filesystem>

#include "core/ALAssetsHelper.h"
#include "core/QVFileCache.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"

namespace quelto {

namespace {

constexpr const char* kAudioRecordFolder = "Audio_Record";

// The stored voice path's file name in this run's recordings folder. Only the last component
// is taken, so a stored path never leads outside the folder; none when the path names no
// recording.
std::optional<std::string> currentAudioRecordPath(const std::string& storedPath) {
    const std::size_t found = storedPath.find(kAudioRecordFolder);
    if (found == std::string::npos) {
        return std::nullopt;
    }
    const std::filesystem::path name =
        std::filesystem::path(
            storedPath.substr(found + std::string_view(kAudioRecordFolder).size()))
            .filename();
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    return (AppContext::current().home().documents() / kAudioRecordFolder / name).string();
}

void retrieveAsset(QVMediaFile& media) {
    if (!media.assetURL) {
        return;
    }
    if (auto asset = ALAssetsHelper::retrieveAssetFromAssetURL(*media.assetURL)) {
        media.asset = std::move(asset);
    }
}

}  // namespace

void QVPublishAtom::retrieveNewImageLocalURL() const {
    for (const auto& picture : getMultiImagesAtom()) {
        if (picture->localURL) {
            picture->localURL =
                QVFileCache::sharedInstance().generateNewCameraCacheFilePath(*picture->localURL);
        }
    }
}

void QVPublishAtom::retrieveNewAudioLocalURL() const {
    if (auto audio = getSingleAudioAtom(); audio && audio->localURL) {
        audio->localURL = currentAudioRecordPath(*audio->localURL);
    }
}

void QVPublishAtom::retrieveAssetFromAssetURL() const {
    for (const auto& picture : getMultiImagesAtom()) {
        retrieveAsset(*picture);
    }
}

void QVPublishAtom::retrieveAssetFromOptionAssetURL() const {
    if (!options) {
        return;
    }
    for (const auto& option : *options) {
        if (option && option->media_files) {
            retrieveAsset(*option->media_files);
        }
    }
}

}  // namespace quelto
