#pragma once
// One photo of the image browser: where its picture comes from (a picture in memory, a file in
// the app's home, an album address "assets-library://...", or a web address), its caption, and
// the picture once loaded. Addresses from the service or a peer only ever load from the web:
// photoWithURL takes http and https and nothing else, and a file or an album item has its own
// factory, for the records this device made. A photo without a source shows nothing. An album
// picture comes upright and no larger than the screen.
//
// Loading runs on the main thread and always ends with one kLoadingDidEndNotification (object:
// the photo) posted on the main queue after the call that ended it returned, with or without
// a picture. Album and file reads run off the main thread and hand the picture back to it; web
// pictures come from the shared image downloader, which reports a download's progress: each
// report whose answer declared its length is posted as kProgressNotification on the main
// thread, its object a ProgressReport. Only a running web download can be cancelled.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quelto {

struct Notification;
class UIImage;
class WebImageOperation;

class PBPhoto : public std::enable_shared_from_this<PBPhoto> {
public:
    static constexpr const char* kLoadingDidEndNotification = "PBPHOTO_LOADING_DID_END_NOTIFICATION";
    static constexpr const char* kProgressNotification = "PBPHOTO_PROGRESS_NOTIFICATION";

    // The progress broadcast's object: received bytes divided by the expected ones, not
    // clamped (an answer may run past its declared length).
    struct ProgressReport {
        std::shared_ptr<PBPhoto> photo;
        float progress = 0;
    };
    // The report of a progress broadcast about `photo`, clamped to 0...1; none for another
    // photo's.
    static std::optional<float> progressOf(const Notification& notification, const std::shared_ptr<PBPhoto>& photo);

    enum class Source { None, Image, Web, File, Album };

    // A web address (http or https, in any case); any other address gives a photo without a
    // source, whatever it names.
    static std::shared_ptr<PBPhoto> photoWithURL(std::string address);
    // A file of the app's home that this device wrote.
    static std::shared_ptr<PBPhoto> photoWithFilePath(std::string path);
    // An album item this device picked ("assets-library:" in any case).
    static std::shared_ptr<PBPhoto> photoWithAssetURL(std::string address);
    static std::shared_ptr<PBPhoto> photoWithImage(std::shared_ptr<UIImage> image);
    // http or https, in any case.
    static bool isWebAddress(const std::string& address);
    // A new photo of the same source, loading on its own.
    std::shared_ptr<PBPhoto> photoWithSameSource() const;

    // The source: the address as given (photoURL), or the picture it was made from.
    Source source() const { return source_; }
    const std::string& address() const { return address_; }
    const std::shared_ptr<UIImage>& image() const { return image_; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }

    const std::shared_ptr<UIImage>& underlyingImage() const { return underlyingImage_; }
    void setUnderlyingImage(std::shared_ptr<UIImage> image) { underlyingImage_ = std::move(image); }
    bool isLoading() const { return loadingInProgress_; }

    // Starts a load unless one runs; a photo already loaded ends at once.
    void loadUnderlyingImageAndNotify();
    // Drops the picture; a running download may still bring one.
    void unloadUnderlyingImage();
    // Stops a running web download, so the next load starts a new one.
    void cancelAnyLoading();

private:
    PBPhoto(Source source, std::string address, std::shared_ptr<UIImage> image);

    void performLoadUnderlyingImageAndNotify();
    void loadFromAlbum();
    void loadFromFile();
    void loadFromWeb();
    // Stores what a background read found and ends the load, on the main queue.
    void finishOnMainQueue(std::shared_ptr<UIImage> image);
    void imageLoadingComplete();
    void postProgress(std::uint64_t received, std::uint64_t expected);

    Source source_;
    std::string address_;
    std::shared_ptr<UIImage> image_;
    std::string caption_;
    std::shared_ptr<UIImage> underlyingImage_;
    bool loadingInProgress_ = false;
    std::shared_ptr<WebImageOperation> webImageOperation_;
};

}  // namespace quelto
