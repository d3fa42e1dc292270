#pragma once
// One send of a chat message, on the shared task queue (QVTaskManager, at most five at once).
// By content type: a text, a shared post or a shared group is posted to "/message/" at once; a
// picture is first written to the camera cache when it is an album picture (on the task's
// thread, never the main thread), a picture or a voice clip is registered and PUT
// (QVMediaFileUpload) unless it already has a server address (a forward), and then the message
// is posted with the file's server fields. Video, alert lines, separators and a share of
// anything but a group are not sent: the task ends with no change and no handle, and the
// message stays sending. Nothing is sent after a failed step and nothing is tried again.
//
// Threads: the message and its files belong to the chat queue (QVChatsManager.h). The task
// works on a copy taken there when it starts and writes each result (the cached picture, the
// file's addresses, the outcome) into the message there, storing the outcome in place, so a
// message deleted meanwhile gets no row back. The success handle runs on the REST callback
// queue, the failure handle on the main thread; one of them per outcome.
//
// The task keeps itself alive through its pending steps. Before each step it checks the
// sign-in session it was made in; after a logout it stops quietly, changing nothing and
// calling no handle. Cancelled before it started, it does nothing either. Whatever the end,
// the ended handle hears it once (QVMessageSendLines starts the chat's next send then).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "core/SignInSession.h"
#include "foundation/Operation.h"

namespace quelto {

class QVConversation;
class QVMediaFile;
class QVMessage;

class QVMessageTask final : public Operation, public std::enable_shared_from_this<QVMessageTask> {
public:
    using Handle = std::function<void(const std::shared_ptr<QVMessage>&, const std::shared_ptr<QVConversation>&)>;

    // The message's answer holds at most the message itself.
    static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

    static std::shared_ptr<QVMessageTask> initWithMessage(std::shared_ptr<QVMessage> message,
                                                          std::shared_ptr<QVConversation> conversation);

    void setMessageSucceedHandle(Handle handle) { messageSucceedHandle_ = std::move(handle); }
    void setMessageFailedHandle(Handle handle) { messageFailedHandle_ = std::move(handle); }
    // Told once the send is over: on the chat queue in the turn that stores its outcome, before
    // the other handles; for a send that stops without one (a kind that is not sent, a logout,
    // cancelled before it started), on whatever thread lets the task go, as it goes.
    void setMessageEndedHandle(std::function<void()> handle) { messageEndedHandle_ = std::move(handle); }
    ~QVMessageTask() override;

    // The outcome of a send the server accepted: no send state, the server's send time, and
    // each file the id of the answer's file at the same address. Null: only the state.
    static void replaceAtomWithResponse(QVMessage& message, const QVMessage* answer);

protected:
    void main() override;

private:
    QVMessageTask(std::shared_ptr<QVMessage> message, std::shared_ptr<QVConversation> conversation);

    void cacheImageBeforeUpload();
    void sendAudioMessage();
    // Registers and PUTs the copy's picture or voice clip, then posts the message.
    void uploadFileToServer(const std::shared_ptr<QVMediaFile>& file, bool picture);
    void uploaded(const std::shared_ptr<QVMediaFile>& file, bool picture);
    void sendImageMessageToServer();
    void sendAudioCommentCommandToServer();
    void sendMessageToServer(nlohmann::json body);
    void succeeded(const std::shared_ptr<QVMessage>& answer);
    // Marks the message failed and stores it, then calls the failure handle on the main thread.
    void fail();

    // Runs `change` on the message's first picture (or voice clip) on the chat queue.
    void changeMessageFile(bool picture, std::function<void(QVMediaFile&)> change) const;
    // Writes the outcome into the message and stores it in place, on the chat queue, and tells
    // the send is over; false, with nothing changed, once the sign-in has ended.
    bool storeOutcome(const std::function<void(QVMessage&)>& change);
    void tellEnded();

    const std::shared_ptr<QVMessage> message_;
    const std::shared_ptr<QVConversation> conversation_;
    // The task's own copy of the message, taken on the chat queue when it starts.
    std::shared_ptr<QVMessage> sending_;
    Handle messageSucceedHandle_;
    Handle messageFailedHandle_;
    std::function<void()> messageEndedHandle_;
    const SignInSession session_;
};

}  // namespace quelto
