#pragma once
// A picture or voice attachment of a post, vote option, message, comment or group. The server's
// fields travel both ways; the device's own fields (local copy, upload URL, library asset) are
// stored with their owner but never taken from an answer or a peer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class ALAsset;

class QVMediaFile {
public:
    std::optional<std::int64_t> id;  // the server's id, or a temporary negative one until sent
    std::optional<std::string> type;  // "0" picture, "2" voice, "1" a third kind
    std::optional<std::string> file_description;  // JSON key "description"
    std::optional<std::int32_t> image_height;
    std::optional<std::int32_t> image_width;
    std::optional<std::uint64_t> size;
    std::optional<std::string> thumbnail_url;
    std::optional<std::string> url;
    std::optional<std::string> downloadUUID;
    std::optional<double> progress;
    std::optional<std::int32_t> duration;  // milliseconds

    // The device's own.
    std::optional<std::string> localURL;
    std::optional<std::string> uploadURL;
    std::optional<std::string> assetURL;
    std::optional<bool> localCacheSelected;

    // Never stored.
    std::shared_ptr<ALAsset> asset;  // the album picture it was picked as
    int uploadFailRetry = 0;
    std::optional<bool> uploadResult;

    // `type` as a number, the way the posts and messages read it: the leading whole number of
    // the text, 0 when there is none.
    std::int32_t typeNumber() const;

    static const JsonFields<QVMediaFile>& jsonFields();
};

}  // namespace quelto
