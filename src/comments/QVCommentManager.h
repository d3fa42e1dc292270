#pragma once
// The comment sender. It turns a text or a recorded voice clip into a comment on a post, queues
// its send (QVCommentTask) on the shared task queue and keeps every comment still sending or
// failed in its pending list until the logout; the screens show those very objects. The
// outcome is written into the comment on the main thread and announced there by a broadcast
// whose object is the comment (a failure also shows a toast). Nothing is sent again.
//
// Threads: publishing and the lists may be used from any thread (the pending list is
// lock-guarded); the handlers, the broadcasts and deletion run on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quelto {

class QVComment;
class QVPublishAtom;

class QVCommentManager {
public:
    static constexpr const char* kCommentSucceedMessage = "_QV_POST_COMMENT_SUCCEED_";
    static constexpr const char* kCommentFailedMessage = "_QV_POST_COMMENT_FAILED_";

    enum class DeleteResult {
        Deleted,  // gone from the server, or a failed comment the server never had
        Failed,   // refused, or still being sent
        NotSent,  // no network: the notice has been shown and nothing was asked
    };
    using DeleteHandle = std::function<void(DeleteResult)>;

    static QVCommentManager& sharedInstance();

    // The new comment on `post`, answering `replay` when given: already pending at state 1,
    // its send queued.
    std::shared_ptr<QVComment> publishTextComment(const std::string& text, const QVPublishAtom& post,
                                                  std::shared_ptr<QVComment> replay);
    // The same for the voice clip recorded at `path`.
    std::shared_ptr<QVComment> publishAudioComment(const std::string& path, const QVPublishAtom& post,
                                                   std::shared_ptr<QVComment> replay);

    // The pending comments on `post`, in the order they were published.
    std::vector<std::shared_ptr<QVComment>> getPublishComments(const QVPublishAtom& post) const;
    // Every pending comment, in the order they were published.
    std::vector<std::shared_ptr<QVComment>> commentsArray() const;

    // Deletes one of the user's comments on `post`, on the main thread. A failed comment is
    // only dropped from the pending list (the server never had it); one still being sent is
    // refused, since its send would store it afterwards; any other is deleted on the server,
    // where one already gone (404) counts as deleted.
    void deleteComment(const QVPublishAtom& post, const std::shared_ptr<QVComment>& comment, DeleteHandle result);

    // Forgets the pending comments (at logout, after the task queue was cancelled).
    void clean();

    // The send's outcomes, on the main thread: a sent comment leaves the pending list; a failed
    // one stays.
    void handleCommentSucceed(const std::shared_ptr<QVComment>& comment);
    void handleCommentFailed(const std::shared_ptr<QVComment>& comment);

private:
    std::shared_ptr<QVComment> publish(std::shared_ptr<QVComment> comment, const QVPublishAtom& post,
                                       std::shared_ptr<QVComment> replay);
    void removePending(const std::shared_ptr<QVComment>& comment);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<QVComment>> commentsArray_;
};

}  // namespace quelto
