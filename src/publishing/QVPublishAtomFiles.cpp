// Posts read back from the device's own tables: their local files and album pictures are
// looked up again for this run.

#include <functional>

#include "core/ALAssetsHelper.h"
#include "core/QVFileCache.h"
#include "media/AudioFilePaths.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"

namespace quelto {

namespace {

constexpr std::int32_t kStoredPictureType = 0;
constexpr std::int32_t kStoredVoiceType = 2;

// Every media file of the post: its own, then its vote options' pictures.
void forEachStoredMedia(const QVPublishAtom& atom, const std::function<void(QVMediaFile&)>& visit) {
    if (atom.media_files) {
        for (const auto& media : *atom.media_files) {
            if (media) {
                visit(*media);
            }
        }
    }
    if (atom.options) {
        for (const auto& option : *atom.options) {
            if (option && option->media_files) {
                visit(*option->media_files);
            }
        }
    }
}

// The stored path's file in this run's folder of its kind: pictures in the photo cache, voice
// in the recordings. Anything else, or a path that names no file of that folder, is dropped,
// so a stored record never points anywhere else.
std::optional<std::string> rebasedLocalURL(const QVMediaFile& media) {
    switch (media.typeNumber()) {
        case kStoredPictureType:
            return QVFileCache::sharedInstance().generateNewCameraCacheFilePath(*media.localURL);
        case kStoredVoiceType:
            return AudioFilePaths::rebaseRecordPath(*media.localURL);
        default:
            return std::nullopt;
    }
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

void QVPublishAtom::retrieveNewLocalURLs() const {
    forEachStoredMedia(*this, [](QVMediaFile& media) {
        if (media.localURL) {
            media.localURL = rebasedLocalURL(media);
        }
    });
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
