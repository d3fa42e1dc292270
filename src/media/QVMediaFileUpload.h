#pragma once
// The service's two-step upload of one media file, tried once: registers the file with
// "/file/upload/" (as entry "1", with its media type, Base64 MD5 and size), then PUTs its bytes
// to the first address granted, with no token and the API's trusted certificates. On the main
// thread the file's uploadURL takes the granted address and, once stored, its url that
// address without its signature query.
//
// The result handle is called once, on the main thread. An upload outlives screens but not
// its sign-in: after a logout it stops at its next step quietly, calling nothing, and its
// transfer, if going, is cancelled at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/SignInSession.h"
#include "foundation/ObserverToken.h"
#include "services/HTTPRequestHandle.h"

namespace quelto {

class QVMediaFile;

class QVMediaFileUpload : public std::enable_shared_from_this<QVMediaFileUpload> {
public:
    using ResultHandle = std::function<void(bool stored)>;
    // How the registration names its one entry: the chat and the comments by the text "1", the
    // profile editor by the number 1.
    enum class EntryID { Text, Number };

    // The registration's answer and the storage's answer to the PUT are small; a longer one
    // fails the upload instead of being kept.
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

    // Reads the file (its size and digest) on the calling thread, then registers it. A file
    // that cannot be sent fails without a request.
    static void upload(std::shared_ptr<QVMediaFile> file, std::string mediaType, ResultHandle result,
                       EntryID entryID = EntryID::Text);

    // The size of the file at `localURL`, when it is a readable file inside the app home: only
    // the app's own files are ever sent.
    static std::optional<std::uint64_t> sendableFileSize(const std::optional<std::string>& localURL);
    // PUTs the file at `path` to `uploadURL` with its type and digest, without a token, and
    // tells `done` on the main thread whether it was stored (a file that cannot be read is not).
    // The handle stops the transfer, which then tells nothing.
    static HTTPRequestHandle putFile(const std::string& uploadURL, const std::filesystem::path& path, const std::string& contentType,
                        const std::optional<std::string>& md5, std::function<void(bool stored)> done);

private:
    QVMediaFileUpload(std::shared_ptr<QVMediaFile> file, std::string mediaType, ResultHandle result, EntryID entryID);

    void start();
    void sendGetUploadURLFromServer(std::uint64_t size);
    void uploadFileToServer(const std::string& uploadURL);
    void finish(bool stored);

    std::shared_ptr<QVMediaFile> file_;
    std::string mediaType_;
    EntryID entryID_;
    std::filesystem::path path_;
    std::optional<std::string> md5_;
    ResultHandle result_;
    const SignInSession session_;
    // Main thread.
    HTTPRequestHandle transfer_;
    ObserverToken sessionEnd_;
};

}  // namespace quelto
