#pragma once
// One send of a comment, on the shared task queue: a text comment is posted at once; a voice
// comment first has its clip registered and uploaded (QVMediaFileUpload), then is posted with
// the clip's address. The outcome is written into the comment on the main thread, where the
// screens read it, and then exactly one handler is called there. Nothing is sent after a
// failed step and nothing is tried again.
//
// The task keeps itself alive through its pending requests. A send outlives screens but not
// its sign-in: before each step it checks the session it was made in, and after a logout it
// stops quietly, changing nothing and calling no handler. Cancelled before it started, it does
// nothing either, and the comment stays at state 1.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "core/SignInSession.h"
#include "foundation/Operation.h"

namespace quelto {

class QVComment;

class QVCommentTask final : public Operation, public std::enable_shared_from_this<QVCommentTask> {
public:
    using Handle = std::function<void(const std::shared_ptr<QVComment>&)>;

    static std::shared_ptr<QVCommentTask> initWithComment(std::shared_ptr<QVComment> comment);

    void setCommentSucceedHandle(Handle handle) { commentSucceedHandle_ = std::move(handle); }
    void setCommentFailedHandle(Handle handle) { commentFailedHandle_ = std::move(handle); }

    // The bodies of the comment's request. "object_type" is always 0; a reply names its parent
    // by id, as text. The voice clip goes as its server fields only, never the device's path or
    // the signed upload address.
    static nlohmann::json textBody(const QVComment& comment);
    static nlohmann::json voiceBody(const QVComment& comment);
    // Takes the server's id and time into the comment, and each media file's id from the
    // answer's file of the same address.
    static void replaceAtomWithResponse(QVComment& comment, const QVComment& answer);

protected:
    void main() override;

private:
    explicit QVCommentTask(std::shared_ptr<QVComment> comment);

    void sendTextCommandToServer();
    void sendAudioCommandToServer();
    void sendAudioCommentCommandToServer();
    void postComment(nlohmann::json body);
    void succeeded(const std::shared_ptr<QVComment>& answer);
    // Marks the comment failed and calls the failure handler, on the main thread.
    void fail();

    std::shared_ptr<QVComment> comment_;
    Handle commentSucceedHandle_;
    Handle commentFailedHandle_;
    const SignInSession session_;
};

}  // namespace quelto
