#pragma once
// The send queue: the posts in flight, being sent (publishState 1) or failed (2), in the order
// they were handed in. Each accepted post is written to the outbox at once, so nothing the user
// wrote is lost if the app ends; the row goes when the server has created the post or the user
// deletes it. The opening of the user's database hands the outbox back, as failed posts.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/QMSafeMutableArray.h"

namespace quelto {

class QVPublishAtom;

class QVPublishManager {
public:
    static constexpr const char* kPostSucceed = "_QV_POST_BLOG_SUCCEED_";
    static constexpr const char* kPostFailed = "_QV_POST_BLOG_FAILED_";

    static QVPublishManager& sharedInstance();

    // Takes a post into the send queue: stamps the author and the times, gives it an id that
    // no other post handed in since the last clean() holds (its own when free or reserved for
    // it), lists it, writes its outbox row and starts sending it.
    std::shared_ptr<QVPublishAtom> publish(const std::shared_ptr<QVPublishAtom>& atom);
    // Keeps each post's id for it until it is handed in, so no other post takes it first (the
    // outbox read back at the opening, whose rows stay under their keys). A post whose id is
    // already taken gets a fresh one when it is handed in.
    void reserveIds(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);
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
    // Gives the id to the post unless another post holds it; whether the post holds it now.
    bool holdId(std::int64_t id, const std::shared_ptr<QVPublishAtom>& atom);
    // The post's own id when it may hold it, else the next id nobody holds.
    std::int64_t claimId(const std::shared_ptr<QVPublishAtom>& atom);

    // An id given out, and where the search for a free id goes on past it: every id from
    // this one up to `searchOn` is given. Searches shorten the chains they walk, so posts
    // sharing one id find theirs in constant time, amortised. An id whose post is gone may
    // be given again.
    struct GivenId {
        std::weak_ptr<QVPublishAtom> holder;
        std::int64_t searchOn;
    };

    QMSafeMutableArray<QVPublishAtom> publishArray_;
    // Ids given since the last clean(); guarded by the list's lock.
    std::unordered_map<std::int64_t, GivenId> givenIds_;
};

}  // namespace quelto
