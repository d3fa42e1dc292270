#pragma once
// One upload job: registers a list of media files with the API, then PUTs each file's bytes
// to the address the server granted it, all at once (the HTTP session lets a few of them go at
// a time), with a few immediate retries. The result handler is called exactly once; on
// success every file carries its stored address.
//
// The job ends with its last file, at its time limit, at the first file that failed for good,
// or when the sign-in it was started in ends (it then reports failure within that sign-in's
// scope); whichever comes first cancels every transfer still going or waiting, so none holds a
// connection for a job that is over.
//
// The job sends from its own record of each file (the path and the granted address), so what
// it does on its queues never reads the caller's media files. It writes into them on the
// calling thread before it sends, and on the main thread as each transfer ends, but only until
// it has reported its end: a report that comes after it changes nothing and starts no retry,
// so a later job on the same files is alone with them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/SignInSession.h"
#include "foundation/Clock.h"
#include "foundation/ObserverToken.h"
#include "services/HTTPRequestHandle.h"

namespace quelto {

class DispatchQueue;
class QVMediaFile;
class QVUploadFile;

class QVUploadUtils : public std::enable_shared_from_this<QVUploadUtils> {
public:
    using ResultHandle = std::function<void(bool success)>;

    static constexpr int kMaxRetries = 3;
    static constexpr Duration kTimeLimit = std::chrono::seconds(30);

    static std::shared_ptr<QVUploadUtils> create();

    // Waits at most kTimeLimit for the transfers; files still going then count as failed.
    void setNeedLimitTimeOut(bool limit) { needLimitTimeOut_ = limit; }
    // Album pictures go at full size instead of reduced.
    void setNeedSendOriginFile(bool origin) { needSendOriginFile_ = origin; }
    // For a job of one file: the file takes the registration answer's first entry, whatever
    // its id, instead of the first entry with its own id.
    void setTakesFirstEntry(bool first) { takesFirstEntry_ = first; }

    // Caches album pictures on the calling thread, then registers and sends the files. A file
    // with nothing to send fails the job at once, on the calling thread, with no request.
    void uploadImages(std::vector<std::shared_ptr<QVMediaFile>> files, ResultHandle result);

    // The stored address of an upload URL: the text before its signature's "?".
    static std::string addressOfUploadURL(const std::string& uploadURL);

private:
    QVUploadUtils();

    // One file as the job sends it. The granted address is written on the REST callback queue
    // before any transfer starts; `stored` under the mutex.
    struct Transfer {
        std::shared_ptr<QVMediaFile> file;
        std::int64_t id = 0;
        std::string path;
        std::string uploadURL;
        bool stored = false;
    };

    bool cacheImageBeforeUpload();
    void sendGetMediaUploadURLFromServer();
    // The registration answer's entry for a file, or none (its transfer then fails).
    std::shared_ptr<QVUploadFile> grantedEntryFor(const Transfer& transfer,
                                                  const std::vector<std::shared_ptr<QVUploadFile>>& granted) const;
    void uploadMediaFileToServer(const std::vector<std::shared_ptr<QVUploadFile>>& granted);
    void uploadSingleMediaFileToServer(std::size_t index);
    void transferEnded(std::size_t index, bool stored);
    void fileEnded();
    // Main thread: the sign-in the job began in has ended.
    void signInEnded();
    // Ends the job unless it has ended, with `success`, or when none is given with whether
    // every file is stored (a file still in transfer counts as failed), decided under the lock
    // so that no transfer lands between the decision and the end; then cancels the transfers
    // still going and calls the handler.
    void finish(std::optional<bool> success);

    std::vector<std::shared_ptr<QVMediaFile>> imageArray_;
    std::vector<Transfer> transfers_;
    ResultHandle uploadResultHandle_;
    // Runs `task` on the upload queue, after `delay`; nothing once the world has ended.
    void onUploadQueue(std::function<void()> task, Duration delay = Duration::zero());

    // The world's upload queue, never owned by a job: its waiting tasks hold their job, and a
    // job that owned its queue could drop the last hold on it from inside one of its tasks.
    std::weak_ptr<DispatchQueue> publicQueue_;
    bool needLimitTimeOut_ = false;
    bool needSendOriginFile_ = false;
    bool takesFirstEntry_ = false;

    const SignInSession session_;
    ObserverToken sessionEnd_;

    std::mutex mutex_;
    std::size_t filesInTransfer_ = 0;
    bool finished_ = false;
    // Every transfer started, retries too, in the order started.
    std::vector<HTTPRequestHandle> requests_;
};

}  // namespace quelto
