#pragma once
// The send queue: the posts in flight, being sent (publishState 1) or failed (2), in the order
// they were handed in. Each accepted post is written to the outbox at once, so nothing the user
// wrote is lost if the app ends; the row goes when the server has created the post or the user
// deletes it. The opening of the user's database hands the outbox back, as failed posts.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/QMSafeMutableArray.h"

namespace quelto {

class QVPublishAtom;

class QVPublishManager {
public:
    static constexpr const char* kPostSucceed = "_QV_POST_BLOG_SUCCEED_";
    static constexpr const char* kPostFailed = "_QV_POST_BLOG_FAILED_";

    static QVPublishManager& sharedInstance();

    // Takes a post into the send queue: stamps the author and the times, gives it an id no
    // other listed post has, lists it, writes its outbox row and starts sending it.
    std::shared_ptr<QVPublishAtom> publish(const std::shared_ptr<QVPublishAtom>& atom);
    // Sends a listed post (again); a retry sets publishState to 1 first.
    void realPublish(const std::shared_ptr<QVPublishAtom>& atom);
    // Deletes a post in flight and its outbox row; nothing when it is not listed.
    void cleanPublish(const std::shared_ptr<QVPublishAtom>& atom);
    // Empties the list (logout); the outbox rows stay in the user's database.
    void clean();
    // Sends the post cache's shared objects of the given posts and lists them.
    void importPublish(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);

    QMSafeMutableArray<QVPublishAtom>& getPublishArray() { return publishArray_; }
    std::vector<std::shared_ptr<QVPublishAtom>> getPublishActivityTask() const;
    std::vector<std::shared_ptr<QVPublishAtom>> getPublishVoteTask() const;
    // Blogs only: notices are not shown in the lists.
    std::vector<std::shared_ptr<QVPublishAtom>> getPublishShowTask() const;
    std::vector<std::shared_ptr<QVPublishAtom>> getPublishFailedTask() const;
    // Every listed post inside the activity, whatever its state.
    std::vector<std::shared_ptr<QVPublishAtom>> getPublishFailedTaskInActivityShow(const QVPublishAtom& activity) const;

    void handlePublishSucceed(const std::shared_ptr<QVPublishAtom>& atom);
    void handlePublishFailed(const std::shared_ptr<QVPublishAtom>& atom);

private:
    template <class Keep>
    std::vector<std::shared_ptr<QVPublishAtom>> filtered(Keep keep) const;
    void removeListed(const std::shared_ptr<QVPublishAtom>& atom);

    QMSafeMutableArray<QVPublishAtom> publishArray_;
};

}  // namespace quelto
