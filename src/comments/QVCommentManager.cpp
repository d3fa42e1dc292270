/*
 * Builds comments from text or a voice clip, hands their sends to the shared task queue and takes
 * the outcomes back. Both publish methods meet in publish, which ties the comment to its post,
 * wires the task's two handles to the manager and lists the comment before the task is queued. A
 * success removes the comment from the list and then broadcasts it, while a failure leaves it
 * listed, where deleteComment can drop it without a request. The lock covers only the list and is
 * released before any handle, broadcast, alert or request runs.
 */
#include "comments/QVCommentManager.h"

#include <algorithm>
#include <string>

#include "comments/QVComment.h"
#include "comments/QVCommentTask.h"
#include "core/NetWorkCore.h"
#include "core/QVTaskManager.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

QVCommentManager& QVCommentManager::sharedInstance() { return AppContext::current().shared<QVCommentManager>(); }

std::shared_ptr<QVComment> QVCommentManager::publishTextComment(const std::string& text, const QVPublishAtom& post,
                                                                std::shared_ptr<QVComment> replay) {
    return publish(QVComment::generateTextComment(text), post, std::move(replay));
}

std::shared_ptr<QVComment> QVCommentManager::publishAudioComment(const std::string& path, const QVPublishAtom& post,
                                                                 std::shared_ptr<QVComment> replay) {
    return publish(QVComment::generateAudioComment(path), post, std::move(replay));
}

std::shared_ptr<QVComment> QVCommentManager::publish(std::shared_ptr<QVComment> comment, const QVPublishAtom& post,
                                                     std::shared_ptr<QVComment> replay) {
    // The comment has to carry the post's id itself: the task gets no post and builds its URL from
    // object_id, and getPublishComments matches on the same field.
    comment->object_id = post.id;
    comment->object_type = post.type;
    comment->parent = std::move(replay);
    std::shared_ptr<QVCommentTask> task = QVCommentTask::initWithComment(comment);
    task->setCommentSucceedHandle(
        [](const std::shared_ptr<QVComment>& sent) { QVCommentManager::sharedInstance().handleCommentSucceed(sent); });
    task->setCommentFailedHandle(
        [](const std::shared_ptr<QVComment>& failed) { QVCommentManager::sharedInstance().handleCommentFailed(failed); });
    {
        // Listing comes before queueing. If the task finished first, removePending would find
        // nothing to erase and the sent comment would then stay listed as pending.
        std::lock_guard lock(mutex_);
        commentsArray_.push_back(comment);
    }
    QVTaskManager::sharedInstance().insertTask(task);
    return comment;
}

std::vector<std::shared_ptr<QVComment>> QVCommentManager::getPublishComments(const QVPublishAtom& post) const {
    std::vector<std::shared_ptr<QVComment>> comments;
    std::lock_guard lock(mutex_);
    // Only pointers are copied, so a caller can walk the result without the lock, yet it sees the
    // same objects whose state and id the task changes later.
    std::copy_if(commentsArray_.begin(), commentsArray_.end(), std::back_inserter(comments),
                 [&post](const std::shared_ptr<QVComment>& comment) { return comment->object_id == post.id; });
    return comments;
}

std::vector<std::shared_ptr<QVComment>> QVCommentManager::commentsArray() const {
    std::lock_guard lock(mutex_);
    return commentsArray_;
}

void QVCommentManager::removePending(const std::shared_ptr<QVComment>& comment) {
    std::lock_guard lock(mutex_);
    // Matches by pointer, not by id, so another object with an equal id stays. A comment no longer
    // listed, for example after clean, is simply not found.
    std::erase(commentsArray_, comment);
}

void QVCommentManager::clean() {
    std::lock_guard lock(mutex_);
    debugLog("pending comments forgotten: ", commentsArray_.size());
    commentsArray_.clear();
}

void QVCommentManager::handleCommentSucceed(const std::shared_ptr<QVComment>& comment) {
    removePending(comment);
    NotificationCenter::defaultCenter().post(kCommentSucceedMessage, comment);
    debugLog("send comment succeed");
}

void QVCommentManager::handleCommentFailed(const std::shared_ptr<QVComment>& comment) {
    QVUtils::showAlert(NSLocalizedString("PUBLIC_POST_COMMENT_FAILED"), "");
    NotificationCenter::defaultCenter().post(kCommentFailedMessage, comment);
    debugLog("send comment failed");
}

void QVCommentManager::deleteComment(const QVPublishAtom& post, const std::shared_ptr<QVComment>& comment,
                                     DeleteHandle result) {
    const std::optional<std::int32_t> state = comment->commentState.get();
    // The failed state is tested before the id, because a failed send never stored a server id and
    // the check below could refuse to drop the comment.
    if (state == QVComment::kStateFailed) {
        removePending(comment);
        result(DeleteResult::Deleted);
        return;
    }
    // The id test also catches a comment whose state is already cleared but whose answer brought
    // no stored comment: without a positive id there is nothing to name in the URL.
    if (state == QVComment::kStateSending || comment->id <= 0) {
        debugLog("a comment still being sent is not deleted");
        result(DeleteResult::Failed);
        return;
    }
    // For post 12 and comment 345 the path is "/publish/12/comment/345/".
    RestCall<QVCommentResponse>{
        .request = {.method = HTTPMethod::DELETE,
                    .url = NetWorkCore::urlWithPath("/publish/" + std::to_string(post.id) + "/comment/" +
                                                    std::to_string(comment->id) + "/"),
                    .errorSuccessCodes = [](std::int32_t code) { return code == 404; }},
        .completion =
            [result = std::move(result)](const RestCall<QVCommentResponse>::Result& outcome) {
                // Sorted out before success is looked at, since it would otherwise come out as
                // Failed and the caller could not tell a refusal from a request that was never
                // made.
                if (outcome.failure == RestRule::Failure::NoNetwork) {
                    result(DeleteResult::NotSent);
                } else {
                    result(outcome.success ? DeleteResult::Deleted : DeleteResult::Failed);
                }
            },
    }.send();
}

}  // namespace quelto
