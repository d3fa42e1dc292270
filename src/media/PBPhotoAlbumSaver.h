#pragma once
// Saves pictures into the photo album (the PhotoLibrary folder of the app's home) for the
// image browser. A web picture is downloaded once: a second save of an address joins the
// download under way, and one already saved is not fetched again. Downloads are bounded
// (FileDownloader::kMaxBytes) and land under a temporary name; only a file that decodes as a
// JPEG or PNG picture enters the album, under a new unique name with the extension of what it
// is, never a name taken from the address. A file is copied only from inside the app's home.
//
// Reading, decoding and writing a picture run on the global queue; completions come on the main
// thread, after the call that started the save returned. The saver owns its downloads and
// writes: destroying it stops the downloads, a write under way still lands in the album, and
// nothing is called afterwards. Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "services/FileDownloaderDelegate.h"

namespace quelto {

class FileDownloader;
class UIImage;

class PBPhotoAlbumSaver : private FileDownloaderDelegate {
public:
    using Completion = std::function<void(bool saved)>;

    PBPhotoAlbumSaver();
    ~PBPhotoAlbumSaver() override;
    PBPhotoAlbumSaver(const PBPhotoAlbumSaver&) = delete;
    PBPhotoAlbumSaver& operator=(const PBPhotoAlbumSaver&) = delete;

    // `address`: a web address, a file in the home, or an album address; `image`, used when
    // the address gives nothing to copy, a picture at hand.
    void save(const std::string& address, const std::shared_ptr<UIImage>& image, Completion completion);
    bool isDownloading(const std::string& address) const;

private:
    void downloadDidReceiveFirstResponse(const std::string&) override {}
    void downloadDidReceiveData(const std::string&, float) override {}
    void downloadDidStopWithError(const std::string& key) override;
    void downloadDidFinish(const std::string& key, bool success, const std::filesystem::path& path) override;

    void finishDownload(const std::string& address, const std::filesystem::path& saved);
    // `write` on the global queue, then `then` with what it saved (empty: nothing) on the main
    // queue while the saver lives.
    void writeOffMainThread(std::function<std::filesystem::path()> write,
                            std::function<void(const std::filesystem::path&)> then);

    std::unique_ptr<FileDownloader> downloader_;
    std::map<std::string, std::vector<Completion>> waiting_;
    std::set<std::string> saved_;
    // Work on other queues holds this weakly: gone, the saver is gone.
    std::shared_ptr<bool> alive_;
};

}  // namespace quelto
