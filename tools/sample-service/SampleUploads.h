#pragma once
// The sample service's store of uploaded voice clips, as the service's two-step upload works:
//
//   POST /file/upload/                {"files": [{"id": "1", "media_type": "audio/amr", "md5":
//                                     <Base64 MD5>, "size": <bytes>}]}: one address per file
//                                     on the service's origin, "/upload/<name>?signature=..."
//   PUT /upload/<name>?signature=...  the file's bytes, without a token, with its
//                                     "Content-MD5"; refused (400) when they are not what was
//                                     registered
//   GET /upload/<name>                a stored clip, for anyone (as the media are)
//
// Only AMR clips of at most kMaxFileBytes, and at most kMaxFiles registered while the service
// runs. Requests arrive on the server's threads: the files are kept under a lock.

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace quelto {

class SampleUploads {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using Guard = std::function<Handler(Handler handler, bool list)>;

    static constexpr std::size_t kMaxFileBytes = 200 * 1024;
    static constexpr std::size_t kMaxFiles = 100;
    static constexpr const char* kPathPrefix = "/upload/";

    // The service's own address, before the first request.
    void setOrigin(const std::string& origin);
    void route(httplib::Server& server, const Guard& signedIn);

    // Whether `url` is the address of a clip stored here.
    bool isStored(const std::string& url) const;

private:
    struct File {
        std::string md5;
        std::uint64_t size = 0;
        std::string signature;
        std::string bytes;
        bool stored = false;
    };

    void registerFiles(const httplib::Request& request, httplib::Response& response);
    void put(const httplib::Request& request, httplib::Response& response);
    void get(const httplib::Request& request, httplib::Response& response) const;

    mutable std::mutex mutex_;
    std::map<std::string, File> files_;  // by name
    std::string origin_;
};

}  // namespace quelto
