#pragma once
// One send of a post: checks the network, uploads all the post's pictures and voice (again on
// a retry), sends the creation request of its kind and merges the server's answer into the
// post. Exactly one of the two handlers is called once the work has ended (none when cancelled
// before it started). A post handed in as failed (the outbox at the opening) fails at once,
// sending nothing, until the user retries it.
//
// A send outlives screens but not its sign-in: every step first checks that the session it
// was made in still lasts, and after a logout the task stops quietly, calling no handler, so
// the post stays in its user's outbox and never reaches the next user. The answer is merged
// and the success handler runs on the publishing queue, where screens read the post.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "core/SignInSession.h"
#include "foundation/Operation.h"

namespace quelto {

class QVMediaFile;
class QVPublishAtom;

class QVPublicTask final : public Operation, public std::enable_shared_from_this<QVPublicTask> {
public:
    using Handle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    static std::shared_ptr<QVPublicTask> initWithPublish(std::shared_ptr<QVPublishAtom> atom);

    void setPublishSucceedHandle(Handle handle) { publishSucceedHandle_ = std::move(handle); }
    void setPublishFailedHandle(Handle handle) { publishFailedHandle_ = std::move(handle); }

    // The creation request's body for the post, as sent.
    static nlohmann::json creationBody(const QVPublishAtom& atom);
    // Marks the post sent (its outbox row goes) and takes the server's ids, times and counts
    // into it; without the answer's post (null) it keeps its provisional id and times.
    static void replaceAtomWithResponse(QVPublishAtom& atom, const QVPublishAtom* answer);

protected:
    void main() override;

private:
    explicit QVPublicTask(std::shared_ptr<QVPublishAtom> atom);

    // The post's pictures, its vote's option pictures and its voice.
    static std::vector<std::shared_ptr<QVMediaFile>> filesToUpload(const QVPublishAtom& atom);
    void uploadFiles(std::vector<std::shared_ptr<QVMediaFile>> files);
    void postPublishToServer();
    void succeeded(const std::shared_ptr<QVPublishAtom>& answer);
    void failed();

    std::shared_ptr<QVPublishAtom> publishAtom_;
    Handle publishSucceedHandle_;
    Handle publishFailedHandle_;
    const SignInSession session_;
};

}  // namespace quelto
