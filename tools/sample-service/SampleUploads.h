#pragma once
// The sample service's store of uploaded files (pictures and voice clips), as the service's
// two-step upload works:
//
//   POST /file/upload/                {"files": [{"id": <n>, "media_type": "image/jpeg" |
//                                     "image/png" | "audio/amr", "md5": <Base64 MD5>, "size":
//                                     <bytes>}]}: one address per file on the service's origin,
//                                     "/upload/<name>?signature=...", for any signed-in account
//   PUT /upload/<name>?signature=...  the file's bytes, without a token, with its
//                                     "Content-MD5"; refused (400) when they are not what was
//                                     registered
//   GET /upload/<name>                a stored file with its media type, for anyone (as the
//                                     media are); a thumbnail's suffix ("@120w_120h...") is
//                                     ignored: the whole file is sent
//
// Pictures of at most kMaxPictureBytes, clips of at most kMaxClipBytes, and at most kMaxFiles
// registered in all. The files are kept in a folder when one is given (where the service keeps
// its state, so they outlast a restart), else in memory. Requests arrive on the server's
// threads: the records are kept under a lock.

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleChanges.h"

namespace quelto {

class SampleUploads {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Lets the requests of every signed-in account reach a handler.
    using Guard = std::function<Handler(Handler handler)>;

    static constexpr std::size_t kMaxPictureBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxClipBytes = 200 * 1024;
    static constexpr std::size_t kMaxFiles = 500;
    static constexpr const char* kPathPrefix = "/upload/";

    // The service's own address, before the first request.
    void setOrigin(const std::string& origin);
    // Keeps the files in `folder` from now on; before the first request.
    void keepFilesIn(std::filesystem::path folder);
    void route(httplib::Server& server, const Guard& signedIn);

    // Whether `url` is the address of a file stored here.
    bool isStored(const std::string& url) const;

    // The records of the files (not their bytes), and back.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the records changed since the state file last took them, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    struct File {
        std::string mediaType;
        std::string md5;
        std::uint64_t size = 0;
        std::string signature;
        bool stored = false;
        std::string bytes;  // while no folder keeps them
    };

    void registerFiles(const httplib::Request& request, httplib::Response& response);
    void put(const httplib::Request& request, httplib::Response& response);
    void get(const httplib::Request& request, httplib::Response& response) const;
    // The stored bytes of `file` named `name`; none when they are gone.
    std::optional<std::string> bytesOf(const std::string& name, const File& file) const;
    static nlohmann::json savedFile(const File& file);

    mutable std::mutex mutex_;
    std::map<std::string, File> files_;  // by name
    std::size_t registered_ = 0;
    std::string origin_;
    std::optional<std::filesystem::path> folder_;
    SampleChanges changes_;
};

}  // namespace quelto
