/*
 * Sends one media file in two requests: the first registers it and obtains an address, the second
 * puts the bytes there. Control runs from upload through start, sendGetUploadURLFromServer and
 * uploadFileToServer to finish, and a failed step goes straight to finish. No owner holds the
 * object; the callbacks of the pending step keep it alive by capturing it. The sign-in session is
 * a member created with the object, and the later steps check it before they touch the file record
 * or report.
 */
#include "media/QVMediaFileUpload.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/AppSettings.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "media/QVUploadFile.h"
#include "publishing/QVUploadUtils.h"
#include "services/HTTPClient.h"

namespace quelto {

QVMediaFileUpload::QVMediaFileUpload(std::shared_ptr<QVMediaFile> file, std::string mediaType, ResultHandle result,
                                     EntryID entryID)
    : file_(std::move(file)), mediaType_(std::move(mediaType)), entryID_(entryID), result_(std::move(result)) {}

void QVMediaFileUpload::upload(std::shared_ptr<QVMediaFile> file, std::string mediaType, ResultHandle result,
                               EntryID entryID) {
    // The constructor is private, so std::make_shared could not call it. A shared_ptr must own the
    // object before start runs, because start and the later steps use shared_from_this.
    std::shared_ptr<QVMediaFileUpload> upload(
        new QVMediaFileUpload(std::move(file), std::move(mediaType), std::move(result), entryID));
    upload->start();
}

// A zero-byte file gives 0, which is a value and differs from nullopt, so callers must test for
// presence and not for a nonzero size.
std::optional<std::uint64_t> QVMediaFileUpload::sendableFileSize(const std::optional<std::string>& localURL) {
    if (!localURL || localURL->empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path(*localURL);
    if (!AppContext::current().home().contains(path)) {
        debugLog("upload of a file outside the app home refused: ", *localURL);
        return std::nullopt;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size alone does not prove that the path is an ordinary file, so directories and other
    // special entries are ruled out here.
    if (error || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

HTTPRequestHandle QVMediaFileUpload::putFile(const std::string& uploadURL, const std::filesystem::path& path,
                                             const std::string& contentType, const std::optional<std::string>& md5,
                                             std::function<void(bool stored)> done) {
    HTTPRequest request(HTTPMethod::PUT, uploadURL);
    // setBodyFile is tried last, after the cheaper checks, and has to succeed before `bodyFile` is
    // read for the length header.
    if (uploadURL.empty() || !md5 || !request.setBodyFile(path)) {
        // The failure is queued, not reported inside this call, so `done` arrives on the main
        // thread here too; the handle returned is an empty one.
        DispatchQueue::main().async([done = std::move(done)] { done(false); });
        return {};
    }
    request.headers.set("Content-Type", contentType);
    request.headers.set("Content-MD5", *md5);
    request.headers.set("Content-Length", std::to_string(request.bodyFile->size));
    // A plain client: no token, default settings, but the same trusted certificates as the API.
    HTTPClient client;
    client.setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
    client.setMaximumBodyBytes(kMaxAnswerBytes);
    // Both callbacks need `done`, but it can be moved only once, so they share one copy.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    return client.send(
        std::move(request), [shared](const HTTPResponse&) { (*shared)(true); },
        [shared](const HTTPResponse&, const HTTPError&) { (*shared)(false); });
}

// `path_` and `md5_` are set before the first request because the digest goes into the
// registration and both are used again for the PUT. The digest is computed only for a file that
// passed the size check.
void QVMediaFileUpload::start() {
    const std::optional<std::uint64_t> size = sendableFileSize(file_->localURL);
    if (size) {
        path_ = *file_->localURL;
        md5_ = QVUtils::fileMD5(path_);
    }
    if (!size || !md5_) {
        debugLog("upload: the file has nothing to send");
        DispatchQueue::main().async([self = shared_from_this()] { self->finish(false); });
        return;
    }
    sendGetUploadURLFromServer(*size);
}

void QVMediaFileUpload::sendGetUploadURLFromServer(std::uint64_t size) {
    // The id's JSON type is what differs: the number is written as 1, the text as "1". Wrapping
    // both in json gives the conditional a single type.
    const nlohmann::json id = entryID_ == EntryID::Number ? nlohmann::json(1) : nlohmann::json("1");
    const nlohmann::json entry = {{"id", id}, {"media_type", mediaType_}, {"md5", *md5_}, {"size", size}};
    RestCall<QVUploadFileResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/file/upload/"),
                    .parameters = {{"files", nlohmann::json::array({entry})}},
                    .networkCheck = NetworkCheck::Silent,
                    .maximumAnswerBytes = kMaxAnswerBytes},
        .completion =
            [self = shared_from_this()](const RestCall<QVUploadFileResponse>::Result& result) {
                // Each test guards the next one: the list must not be empty before front() is
                // read, and the entry must not be null before its url is.
                const bool granted = result.success && result.response && !result.response->data.empty() &&
                                     result.response->data.front() && result.response->data.front()->url;
                if (!granted) {
                    self->finish(false);
                    return;
                }
                self->uploadFileToServer(*result.response->data.front()->url);
            },
    }.send();
}

void QVMediaFileUpload::uploadFileToServer(const std::string& uploadURL) {
    // After a logout the chain ends here without finish, and the file record is left as it was.
    if (!session_.isCurrent("media upload")) {
        return;
    }
    file_->uploadURL = uploadURL;
    if (!QVUtils::checkNetWorkEnable(false)) {
        finish(false);
        return;
    }
    // The weak pointer keeps the wait for the session's end from holding the upload alive. It is
    // registered before the transfer starts, so a logout during the transfer finds it in place.
    sessionEnd_ = session_.whenEnded([weak = weak_from_this()] {
        const std::shared_ptr<QVMediaFileUpload> self = weak.lock();
        if (self && !self->session_.isCurrent("media upload")) {
            self->transfer_.cancel();
        }
    });
    transfer_ = putFile(uploadURL, path_, mediaType_, md5_, [self = shared_from_this(), uploadURL](bool stored) {
        if (!self->session_.isCurrent("media upload")) {
            return;
        }
        if (stored) {
            // The url is set before finish, so the result handle can already read it from the
            // file.
            self->file_->url = QVUploadUtils::addressOfUploadURL(uploadURL);
        }
        self->finish(stored);
    });
}

void QVMediaFileUpload::finish(bool stored) {
    if (!session_.isCurrent("media upload")) {
        return;
    }
    debugLog("upload of one file ended, stored: ", stored ? 1 : 0);
    // Taking the handle out before calling it means a second finish finds nothing to call, even if
    // the handle itself leads back here.
    if (const ResultHandle result = std::exchange(result_, nullptr)) {
        result(stored);
    }
}

}  // namespace quelto
