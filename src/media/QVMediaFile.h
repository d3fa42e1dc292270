#pragma once
// A picture or voice attachment of a post, vote option, message, comment or group. The server's
// fields travel both ways; the device's own fields (local copy, upload URL, library asset) are
// stored with their owner but never taken from an answer or a peer.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

    // Each factory gives a new temporary id. None reports an error: a file that cannot be read
    // gives size 0, duration 0 or a 0 by 0 picture.
    // A recorded voice file: its size and its length in whole milliseconds.
    static std::shared_ptr<QVMediaFile> generateAudioMediaFile(const std::string& path);
    // A picture from the album, at the size the upload reduces it to, or at full size.
    static std::shared_ptr<QVMediaFile> generateImageMediaFromAssetFile(const std::shared_ptr<ALAsset>& asset);
    static std::shared_ptr<QVMediaFile> generateImageMediaFromAssetFileWithOutHandle(const std::shared_ptr<ALAsset>& asset);
    // A picture file, likewise.
    static std::shared_ptr<QVMediaFile> generateImageMediaFromLocalFile(const std::string& path);
    static std::shared_ptr<QVMediaFile> generateImageMediaFromLocalFileWithOutHandle(const std::string& path);
    // As the factories, into an existing file: the id, the kind and the picture's fields are
    // replaced, everything else kept.
    static void fillImageMediaFromAssetFile(const std::shared_ptr<ALAsset>& asset, QVMediaFile& media);
    static void fillImageMediaFromAssetFileWithOutHandle(const std::shared_ptr<ALAsset>& asset, QVMediaFile& media);
    static void fillImageMediaFromLocalFile(const std::string& path, QVMediaFile& media);
    static void fillImageMediaFromLocalFileWithOutHandle(const std::string& path, QVMediaFile& media);

    static const JsonFields<QVMediaFile>& jsonFields();

    // The record's JSON with only `keys`, each left out when the record has no value for it.
    nlohmann::json toJsonWithKeys(std::span<const std::string_view> keys) const;

private:
    static void fillFromAsset(const std::shared_ptr<ALAsset>& asset, QVMediaFile& media, bool reduced);
    static void fillFromLocalFile(const std::string& path, QVMediaFile& media, bool reduced);
    // A new temporary id and the kind; `width` and `height` truncated, reduced as the upload
    // will reduce them when asked.
    void setPicture(double width, double height, std::int64_t fileSize, bool reduced);
};

}  // namespace quelto
