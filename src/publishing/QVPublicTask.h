#pragma once
// One send of a post: checks the network, uploads the post's pictures and voice, sends the
// creation request of its kind and merges the server's answer into the post. Exactly one of
// the two handlers is called once the work has ended (none when cancelled before it started).

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "foundation/Operation.h"

namespace quelto {

class QVPublishAtom;
class QVUploadUtils;

class QVPublicTask final : public Operation, public std::enable_shared_from_this<QVPublicTask> {
public:
    using Handle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    static std::shared_ptr<QVPublicTask> initWithPublish(std::shared_ptr<QVPublishAtom> atom);

    void setPublishSucceedHandle(Handle handle) { publishSucceedHandle_ = std::move(handle); }
    void setPublishFailedHandle(Handle handle) { publishFailedHandle_ = std::move(handle); }

    // The creation request's body for the post, as sent.
    static nlohmann::json creationBody(const QVPublishAtom& atom);
    // Takes the server's ids, times and counts into the post.
    static void replaceAtomWithResponse(QVPublishAtom& atom, const QVPublishAtom& answer);

protected:
    void main() override;

private:
    explicit QVPublicTask(std::shared_ptr<QVPublishAtom> atom);

    void prepareSendMediaBlogToServer();
    void postPublishToServer();
    void failed();

    std::shared_ptr<QVPublishAtom> publishAtom_;
    std::shared_ptr<QVUploadUtils> uploadUtil_;
    Handle publishSucceedHandle_;
    Handle publishFailedHandle_;
};

}  // namespace quelto
