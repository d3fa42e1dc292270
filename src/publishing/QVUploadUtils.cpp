#include "publishing/QVUploadUtils.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/AppSettings.h"
#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "media/QVUploadFile.h"
#include "services/HTTPClient.h"

namespace quelto {

namespace {

// The file's size on disk, when it is a readable file inside the app home (paths come from
// stored posts, so nothing outside the home is ever sent).
std::optional<std::uint64_t> sendableFileSize(const std::optional<std::string>& localURL) {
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
    if (error || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

// The upload jobs' serial queue, one per world, ended with it.
struct UploadQueue {
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial("com.quelto.upload.queue");
};

}  // namespace

QVUploadUtils::QVUploadUtils() = default;

std::shared_ptr<QVUploadUtils> QVUploadUtils::create() {
    return std::shared_ptr<QVUploadUtils>(new QVUploadUtils());
}

std::string QVUploadUtils::addressOfUploadURL(const std::string& uploadURL) {
    return uploadURL.substr(0, uploadURL.find('?'));
}

void QVUploadUtils::uploadImages(std::vector<std::shared_ptr<QVMediaFile>> files,
                                 ResultHandle result) {
    imageArray_ = std::move(files);
    uploadResultHandle_ = std::move(result);
    if (!cacheImageBeforeUpload()) {
        finish(false);
        return;
    }
    sendGetMediaUploadURLFromServer();
}

bool QVUploadUtils::cacheImageBeforeUpload() {
    for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
        if (file->asset) {
            const QVFileCache& cache = QVFileCache::sharedInstance();
            file->localURL = needSendOriginFile_ ? cache.cacheImageFromAssetsWithOutHandle(file->asset)
                                                 : cache.cacheImageFromAssets(file->asset);
        }
        const std::optional<std::uint64_t> size = sendableFileSize(file->localURL);
        if (!size) {
            debugLog("upload: a file has nothing to send");
            return false;
        }
        file->size = *size;
    }
    return true;
}

void QVUploadUtils::sendGetMediaUploadURLFromServer() {
    nlohmann::json entries = nlohmann::json::array();
    for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
        file->uploadResult = false;
        // An address granted in an earlier run has expired; only this answer's are used.
        file->uploadURL.reset();
        const std::filesystem::path path(*file->localURL);
        entries.push_back({{"id", file->id.value_or(0)},
                           {"media_type", QVUtils::getFileMIME(path)},
                           {"md5", QVUtils::fileMD5(path).value_or("")},
                           {"size", file->size.value_or(0)}});
    }
    auto self = shared_from_this();
    RestCall<QVUploadFileResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/file/upload/"),
                    .parameters = {{"files", std::move(entries)}},
                    .networkCheck = NetworkCheck::Silent,
                    .completesOnCallbackQueue = true},
        .completion =
            [self](const RestCall<QVUploadFileResponse>::Result& result) {
                if (!result.success || !result.response) {
                    self->finish(false);
                    return;
                }
                self->uploadMediaFileToServer(result.response->data);
            },
    }.send();
}

void QVUploadUtils::uploadMediaFileToServer(const std::vector<std::shared_ptr<QVUploadFile>>& granted) {
    for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
        for (const std::shared_ptr<QVUploadFile>& entry : granted) {
            if (entry && file->id && entry->id == *file->id) {
                file->uploadURL = entry->url;
                break;
            }
        }
    }
    publicQueue_ = AppContext::current().shared<UploadQueue>().queue;
    {
        std::lock_guard lock(mutex_);
        filesInTransfer_ = imageArray_.size();
    }
    if (imageArray_.empty()) {
        onUploadQueue([self = shared_from_this()] { self->finish(true); });
        return;
    }
    if (needLimitTimeOut_) {
        // A timer rather than a wait, so the callback queue keeps delivering other answers.
        onUploadQueue(
            [self = shared_from_this()] {
                debugLog("Upload time limit reached");
                self->decide();
            },
            kTimeLimit);
    }
    for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
        onUploadQueue([self = shared_from_this(), file] { self->uploadSingleMediaFileToServer(file); });
    }
}

void QVUploadUtils::uploadSingleMediaFileToServer(const std::shared_ptr<QVMediaFile>& file) {
    auto self = shared_from_this();
    HTTPRequest request(HTTPMethod::PUT, file->uploadURL.value_or(""));
    const std::filesystem::path path(file->localURL.value_or(""));
    const std::optional<std::string> md5 = QVUtils::fileMD5(path);
    if (!file->uploadURL || !md5 || !request.setBodyFile(path)) {
        DispatchQueue::main().async([self, file] { self->transferEnded(file, false); });
        return;
    }
    request.headers.set("Content-Type", QVUtils::getFileMIME(path));
    request.headers.set("Content-MD5", *md5);
    request.headers.set("Content-Length", std::to_string(request.bodyFile->size));
    // A plain client: no token, default settings, but the same trusted certificates as the API.
    HTTPClient client;
    client.setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
    client.send(
        std::move(request), [self, file](const HTTPResponse&) { self->transferEnded(file, true); },
        [self, file](const HTTPResponse&, const HTTPError&) { self->transferEnded(file, false); });
}

void QVUploadUtils::transferEnded(const std::shared_ptr<QVMediaFile>& file, bool stored) {
    if (!stored) {
        if (file->uploadFailRetry < kMaxRetries) {
            debugLog("Upload file retry : ", file->uploadFailRetry);
            ++file->uploadFailRetry;
            uploadSingleMediaFileToServer(file);
            return;
        }
        fileEnded();
        return;
    }
    const std::string address = addressOfUploadURL(file->uploadURL.value_or(""));
    file->uploadURL = address;
    file->url = address;
    file->thumbnail_url = address;
    QVFileCache::sharedInstance().cacheImageToWebImageDiskCache(*file);
    {
        std::lock_guard lock(mutex_);
        file->uploadResult = true;
    }
    debugLog("Upload one file succeed");
    fileEnded();
}

void QVUploadUtils::fileEnded() {
    {
        std::lock_guard lock(mutex_);
        if (filesInTransfer_ == 0 || --filesInTransfer_ > 0) {
            return;
        }
    }
    onUploadQueue([self = shared_from_this()] { self->decide(); });
}

void QVUploadUtils::onUploadQueue(std::function<void()> task, Duration delay) {
    const std::shared_ptr<DispatchQueue> queue = publicQueue_.lock();
    if (!queue) {
        return;
    }
    if (delay > Duration::zero()) {
        queue->after(delay, std::move(task));
    } else {
        queue->async(std::move(task));
    }
}

void QVUploadUtils::decide() {
    bool success = true;
    {
        std::lock_guard lock(mutex_);
        for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
            success = success && file->uploadResult.value_or(false);
        }
    }
    finish(success);
}

void QVUploadUtils::finish(bool success) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) {
            return;
        }
        finished_ = true;
    }
    debugLog("Upload finish. Result:", success ? 1 : 0);
    // Called once, then let go: the handler holds the task that holds this job.
    if (const ResultHandle handle = std::exchange(uploadResultHandle_, nullptr)) {
        handle(success);
    }
}

}  // namespace quelto
