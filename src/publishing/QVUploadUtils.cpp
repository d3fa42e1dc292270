/*
 * Uploads a set of files as one job in two steps: a single request gets an upload address for each
 * file, then the files are sent to those addresses, and the caller hears one result for them all.
 * Every ending, whether success, failure, time limit or logout, meets in finish(), where the first
 * to arrive wins. Several threads take part, so finished_, requests_, filesInTransfer_ and the
 * stored flags are used under mutex_. A job serves one uploadImages() call, as finish() leaves
 * finished_ set.
 */
#include "publishing/QVUploadUtils.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "media/QVMediaFileUpload.h"
#include "media/QVUploadFile.h"

namespace quelto {

namespace {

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
    // Without a '?' find() gives npos and the whole string is kept; "a/b.jpg?k=1" becomes
    // "a/b.jpg".
    return uploadURL.substr(0, uploadURL.find('?'));
}

void QVUploadUtils::uploadImages(std::vector<std::shared_ptr<QVMediaFile>> files,
                                 ResultHandle result) {
    imageArray_ = std::move(files);
    uploadResultHandle_ = std::move(result);
    // The callback holds the job weakly, so waiting for a logout does not keep a finished job
    // alive.
    sessionEnd_ = session_.whenEnded([weak = weak_from_this()] {
        if (const std::shared_ptr<QVUploadUtils> self = weak.lock()) {
            self->signInEnded();
        }
    });
    // On this path the handler runs before uploadImages() returns, on the caller's thread. The
    // check must come before the loop below, which dereferences the localURL it fills in from an
    // asset.
    if (!cacheImageBeforeUpload()) {
        finish(false);
        return;
    }
    for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
        Transfer& transfer = transfers_.emplace_back();
        transfer.file = file;
        // The id pairs the file with its granted address later, so within a job the ids must
        // differ: two files with one id would get the same entry.
        transfer.id = file->id.value_or(0);
        transfer.path = *file->localURL;
    }
    sendGetMediaUploadURLFromServer();
}

bool QVUploadUtils::cacheImageBeforeUpload() {
    for (const std::shared_ptr<QVMediaFile>& file : imageArray_) {
        // An asset replaces whatever localURL held; a file without one is sent from the path it
        // came with.
        if (file->asset) {
            const QVFileCache& cache = QVFileCache::sharedInstance();
            file->localURL = needSendOriginFile_ ? cache.cacheImageFromAssetsWithOutHandle(file->asset)
                                                 : cache.cacheImageFromAssets(file->asset);
        }
        const std::optional<std::uint64_t> size = QVMediaFileUpload::sendableFileSize(file->localURL);
        if (!size) {
            debugLog("upload: a file has nothing to send");
            // One such file fails the whole job before anything is sent; files earlier in the list
            // keep their new localURL and size.
            return false;
        }
        file->size = *size;
    }
    return true;
}

void QVUploadUtils::sendGetMediaUploadURLFromServer() {
    nlohmann::json entries = nlohmann::json::array();
    for (const Transfer& transfer : transfers_) {
        QVMediaFile& file = *transfer.file;
        file.uploadResult = false;
        // An address granted in an earlier run has expired; only this answer's are used.
        file.uploadURL.reset();
        const std::filesystem::path path(transfer.path);
        entries.push_back({{"id", transfer.id},
                           {"media_type", QVUtils::getFileMIME(path)},
                           {"md5", QVUtils::fileMD5(path).value_or("")},
                           {"size", file.size.value_or(0)}});
    }
    auto self = shared_from_this();
    // The completion holds the job, so the caller need not keep it while the request is under way.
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

std::shared_ptr<QVUploadFile> QVUploadUtils::grantedEntryFor(
    const Transfer& transfer, const std::vector<std::shared_ptr<QVUploadFile>>& granted) const {
    // Every transfer would get this same entry, so the mode suits jobs of one file.
    if (takesFirstEntry_) {
        return granted.empty() ? nullptr : granted.front();
    }
    // Matching is by id, not by position: files 7 and 9 find their entries in an answer that lists
    // 9 first.
    for (const std::shared_ptr<QVUploadFile>& entry : granted) {
        if (entry && entry->id == transfer.id) {
            return entry;
        }
    }
    return nullptr;
}

void QVUploadUtils::uploadMediaFileToServer(const std::vector<std::shared_ptr<QVUploadFile>>& granted) {
    // Set before the first onUploadQueue() call, which drops its task when there is no queue.
    publicQueue_ = AppContext::current().shared<UploadQueue>().queue;
    for (Transfer& transfer : transfers_) {
        const std::shared_ptr<QVUploadFile> entry = grantedEntryFor(transfer, granted);
        if (!entry) {
            // That file's transfer cannot succeed, so the job fails: send none of the others.
            onUploadQueue([self = shared_from_this()] { self->finish(false); });
            return;
        }
        transfer.uploadURL = entry->url.value_or("");
    }
    {
        std::lock_guard lock(mutex_);
        // Set before any transfer is queued: fileEnded() ignores an end that finds the count at 0,
        // and the job would then never finish by itself.
        filesInTransfer_ = transfers_.size();
    }
    // With no files there is no transferEnded() to bring the job to its end, so it is ended here
    // as a success.
    if (transfers_.empty()) {
        onUploadQueue([self = shared_from_this()] { self->finish(true); });
        return;
    }
    if (needLimitTimeOut_) {
        // A timer rather than a wait, so the callback queue keeps delivering other answers.
        onUploadQueue(
            [self = shared_from_this()] {
                debugLog("Upload time limit reached");
                // With no verdict given, finish() goes by the stored flags: two files stored out
                // of three give false. If the job ended earlier, this call does nothing.
                self->finish(std::nullopt);
            },
            kTimeLimit);
    }
    // transfers_ no longer grows from here on, so indexes and references into it stay valid across
    // the threads.
    for (std::size_t index = 0; index < transfers_.size(); ++index) {
        onUploadQueue([self = shared_from_this(), index] { self->uploadSingleMediaFileToServer(index); });
    }
}

void QVUploadUtils::uploadSingleMediaFileToServer(std::size_t index) {
    {
        // Tasks queued before the job ended still arrive here and must not start a transfer.
        std::lock_guard lock(mutex_);
        if (finished_) {
            return;
        }
    }
    const Transfer& transfer = transfers_[index];
    const std::filesystem::path path(transfer.path);
    HTTPRequestHandle request = QVMediaFileUpload::putFile(
        transfer.uploadURL, path, QVUtils::getFileMIME(path), QVUtils::fileMD5(path),
        [self = shared_from_this(), index](bool stored) { self->transferEnded(index, stored); });
    {
        // finish() may have emptied requests_ while putFile() ran outside the lock; a handle added
        // after that would never be cancelled.
        std::lock_guard lock(mutex_);
        if (!finished_) {
            requests_.push_back(std::move(request));
            return;
        }
    }
    // The job ended while this one was being started.
    request.cancel();
}

// Main thread. Past the job's end the file is no longer the job's: nothing is written, no retry.
void QVUploadUtils::transferEnded(std::size_t index, bool stored) {
    Transfer& transfer = transfers_[index];
    QVMediaFile& file = *transfer.file;
    bool retry = false;
    std::optional<QVMediaFile> cached;
    {
        // Held across the writes to the file, so finish() on another thread cannot end the job
        // between the check and the writes.
        std::lock_guard lock(mutex_);
        if (finished_) {
            debugLog("upload: a transfer ended after its job");
            return;
        }
        if (!stored) {
            // A file that starts at 0 gets kMaxRetries further tries after its first; one that
            // starts at kMaxRetries gets none.
            retry = file.uploadFailRetry < kMaxRetries;
            if (retry) {
                debugLog("Upload file retry : ", file.uploadFailRetry);
                ++file.uploadFailRetry;
            }
        } else {
            const std::string address = addressOfUploadURL(transfer.uploadURL);
            file.uploadURL = address;
            file.url = address;
            file.thumbnail_url = address;
            file.uploadResult = true;
            transfer.stored = true;
            // A copy, so the caching below can work outside the lock without reading the shared
            // file object.
            cached = file;
        }
    }
    // Done after the lock is released, because starting a transfer takes mutex_ itself.
    if (retry) {
        uploadSingleMediaFileToServer(index);
        return;
    }
    if (!cached) {
        // The job cannot succeed any more: the other files need not hold their connections.
        onUploadQueue([self = shared_from_this()] { self->finish(false); });
        return;
    }
    QVFileCache::sharedInstance().cacheImageToWebImageDiskCache(*cached);
    debugLog("Upload one file succeed");
    fileEnded();
}

void QVUploadUtils::fileEnded() {
    {
        std::lock_guard lock(mutex_);
        // With three files the count goes 3, 2, 1 and only the last end passes. The test for 0
        // comes first to keep the count from going below zero.
        if (filesInTransfer_ == 0 || --filesInTransfer_ > 0) {
            return;
        }
    }
    onUploadQueue([self = shared_from_this()] { self->finish(std::nullopt); });
}

void QVUploadUtils::onUploadQueue(std::function<void()> task, Duration delay) {
    // The queue is held weakly; once its owner has gone, the task is dropped and no result follows
    // from it.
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

void QVUploadUtils::signInEnded() {
    // The main queue is used here because a logout can come before publicQueue_ is set.
    debugLog("upload job stopped: its sign-in has ended");
    // Posted: the logout that told it has finished before the job's caller hears.
    DispatchQueue::main().async([self = shared_from_this()] {
        const SignInSession::Scope scope(self->session_);
        self->finish(false);
    });
}

// Runs the handler on the thread of whoever ended the job: the caller's, the callback queue, the
// upload queue or the main thread. A handler must not count on one of them.
void QVUploadUtils::finish(std::optional<bool> success) {
    std::vector<HTTPRequestHandle> going;
    {
        std::lock_guard lock(mutex_);
        if (finished_) {
            return;
        }
        finished_ = true;
        if (!success) {
            success = std::all_of(transfers_.begin(), transfers_.end(),
                                  [](const Transfer& transfer) { return transfer.stored; });
        }
        // Taken out under the lock but cancelled outside it, so a completion set off by a cancel
        // can take mutex_; it then finds finished_ set and leaves the file alone.
        going.swap(requests_);
    }
    // Newest first: the HTTP session starts its waiting transfers in the order they came, so no
    // transfer of this job takes the connection an older one leaves. Those that have ended
    // already are not stopped again.
    for (auto request = going.rbegin(); request != going.rend(); ++request) {
        request->cancel();
    }
    debugLog("Upload finish. Result:", *success ? 1 : 0);
    // Called once, then let go: the handler holds the task that holds this job.
    if (const ResultHandle handle = std::exchange(uploadResultHandle_, nullptr)) {
        handle(*success);
    }
}

}  // namespace quelto
