/*
 * Saves one picture into the album folder from a web address, a file in the app's home or an image
 * in memory. `save` picks the source: a web address goes to the downloader, whose callbacks end in
 * `finishDownload`, while the other two go straight to `writeOffMainThread`. The routes meet in
 * `writeIntoAlbum`, which judges the bytes and names the new file. `waiting_` and `saved_` are
 * touched on the main thread only, so they need no lock; the work on the global queue gets copies
 * of what it needs.
 */
#include "media/PBPhotoAlbumSaver.h"

#include <optional>
#include <system_error>
#include <utility>

#include "core/AppSettings.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NSUUID.h"
#include "services/ALAssetsLibrary.h"
#include "services/FileDownloader.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// The prefix is itself 15 characters long, so a bare "assets-library:" with nothing after it is
// refused.
bool albumAddressOf(const std::string& address) { return address.size() > 15 && address.starts_with("assets-library:"); }

bool webAddressOf(const std::string& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

// The extension of a picture's bytes: only JPEG and PNG that decode are kept.
std::optional<std::string> pictureExtension(const std::vector<std::uint8_t>& data) {
    static constexpr std::uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G'};
    std::optional<std::string> extension;
    if (data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        extension = "jpg";
    } else if (data.size() > 4 && std::equal(std::begin(kPNGSignature), std::end(kPNGSignature), data.begin())) {
        extension = "png";
    }
    // The leading bytes alone do not make a picture: a cut-off file that starts with FF D8 FF gets
    // "jpg" above and is still refused here when it fails to decode.
    if (!extension || !ImageCodec::decode(data)) {
        return std::nullopt;
    }
    return extension;
}

// Writes `data` into the album under a new name; empty when it is no picture or was not written.
std::filesystem::path writeIntoAlbum(const std::vector<std::uint8_t>& data) {
    const std::optional<std::string> extension = pictureExtension(data);
    if (!extension) {
        return {};
    }
    const std::filesystem::path path = ALAssetsLibrary::albumFolder() / (NSUUID().UUIDString() + "." + *extension);
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return FileManager::writeAtomically(path, bytes) ? path : std::filesystem::path{};
}

std::filesystem::path saveFileIntoAlbum(const std::filesystem::path& file) {
    // With the error code a missing file ends in an empty path instead of an exception. The size
    // is checked before the read, so an oversized file is never loaded; one of exactly kMaxBytes
    // passes.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > FileDownloader::kMaxBytes) {
        return {};
    }
    const std::optional<std::vector<std::uint8_t>> data = ImageCodec::readFile(file);
    return data ? writeIntoAlbum(*data) : std::filesystem::path{};
}

}  // namespace

PBPhotoAlbumSaver::PBPhotoAlbumSaver()
    : downloader_(std::make_unique<FileDownloader>()), alive_(std::make_shared<bool>(true)) {
    downloader_->setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
}

PBPhotoAlbumSaver::~PBPhotoAlbumSaver() = default;

// True from the first save of the address until `finishDownload`, so it covers the writing into
// the album as well as the transfer.
bool PBPhotoAlbumSaver::isDownloading(const std::string& address) const { return waiting_.contains(address); }

// A picture of up to FileDownloader::kMaxBytes is read, decoded and written on the global
// queue; what follows runs on the main queue, and only while this saver lives.
void PBPhotoAlbumSaver::writeOffMainThread(std::function<std::filesystem::path()> write,
                                           std::function<void(const std::filesystem::path&)> then) {
    // `write` runs even when the saver is gone by then, so it must not touch the saver. `alive_`
    // is tested on the main queue, the thread the saver is used on, so the saver cannot go between
    // the test and `then`.
    DispatchQueue::global().async([alive = std::weak_ptr<bool>(alive_), write = std::move(write),
                                   then = std::move(then)]() mutable {
        std::filesystem::path saved = write();
        DispatchQueue::main().async([alive, saved = std::move(saved), then = std::move(then)] {
            if (!alive.expired()) {
                then(saved);
            }
        });
    });
}

void PBPhotoAlbumSaver::save(const std::string& address, const std::shared_ptr<UIImage>& image,
                             Completion completion) {
    if (webAddressOf(address)) {
        if (saved_.contains(address)) {
            completion(true);
            return;
        }
        // The first caller makes the entry and starts the download; a second one finds size 2 and
        // just waits. The address doubles as the download's key, which is how the callbacks find
        // this entry again.
        auto& waiting = waiting_[address];
        waiting.push_back(std::move(completion));
        if (waiting.size() == 1) {
            const auto download = AppContext::current().home().tmp() / (NSUUID().UUIDString() + ".download");
            downloader_->download(address, download, address, this);
        }
        return;
    }
    if (albumAddressOf(address)) {
        completion(true);  // already in the album
        return;
    }
    std::function<std::filesystem::path()> write;
    // A file in the home wins over `image`, which is used when the address is empty or lies
    // elsewhere.
    if (!address.empty() && AppContext::current().home().contains(address)) {
        write = [file = std::filesystem::path(address)] { return saveFileIntoAlbum(file); };
    } else if (image) {
        write = [image] { return writeIntoAlbum(ImageCodec::encodeJPEG(image->uprightBitmap(), 0.9)); };
    } else {
        completion(false);
        return;
    }
    writeOffMainThread(std::move(write),
                       [completion = std::move(completion)](const std::filesystem::path& saved) {
                           completion(!saved.empty());
                       });
}

void PBPhotoAlbumSaver::downloadDidStopWithError(const std::string& key) { finishDownload(key, {}); }

void PBPhotoAlbumSaver::downloadDidFinish(const std::string& key, bool success, const std::filesystem::path& path) {
    // The first function captures copies only, because it may outlive the saver; the second may
    // use `this`, because it runs only while the saver lives.
    writeOffMainThread(
        [success, path] {
            std::filesystem::path saved;
            if (success) {
                saved = saveFileIntoAlbum(path);
            }
            std::error_code error;
            // The temporary file goes whether or not the download or the copy succeeded; the error
            // code keeps a file that was never made from throwing.
            std::filesystem::remove(path, error);
            return saved;
        },
        [this, key](const std::filesystem::path& saved) {
            if (saved.empty()) {
                debugLog("the downloaded picture was not saved");
            } else {
                // Only a written picture is remembered, so a failed address can be downloaded
                // again.
                saved_.insert(key);
            }
            finishDownload(key, saved);
        });
}

void PBPhotoAlbumSaver::finishDownload(const std::string& address, const std::filesystem::path& saved) {
    const auto found = waiting_.find(address);
    if (found == waiting_.end()) {
        return;
    }
    // The completions are moved out and the entry erased before any of them runs, so one that
    // saves the same address again starts a new entry and does not alter the list being walked.
    std::vector<Completion> completions = std::move(found->second);
    waiting_.erase(found);
    for (const Completion& completion : completions) {
        completion(!saved.empty());
    }
}

}  // namespace quelto
