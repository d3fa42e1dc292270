#pragma once
// What the file downloader reports, on the main thread, for the download named by `key`.

#include <filesystem>
#include <string>

namespace quelto {

class FileDownloaderDelegate {
public:
    virtual ~FileDownloaderDelegate() = default;
    virtual void downloadDidReceiveFirstResponse(const std::string& key) = 0;
    virtual void downloadDidReceiveData(const std::string& key, float fraction) = 0;
    virtual void downloadDidStopWithError(const std::string& key) = 0;
    virtual void downloadDidFinish(const std::string& key, bool success, const std::filesystem::path& path) = 0;
};

}  // namespace quelto
