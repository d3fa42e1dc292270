#pragma once
// The post cache, one shared object per post, and the new-posts flags behind the discover red
// points.
//
// Every caller gets the one shared instance of a post id (memory first, then the post table),
// and every update is merged into it. All changes run on the publishing queue (the main
// queue): the memory cache, the merges, the post rows, so one id never has two instances and
// observers of a post hear on the main thread. The memory cache is found by id, under its own
// lock, from any thread. A page of posts is merged a few hundred a turn and its rows written in
// one transaction on the database's serial queue; the cached discover lists are patched on that
// queue too, in the order asked.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/Observable.h"
#include "foundation/ObserverToken.h"

namespace quelto {

class QVPendingRows;
class QVPublishAtom;

class QVPublishAtomManger {
public:
    // Posted by screens, with the post, after they changed a post locally.
    static constexpr const char* kPublishAtomUpdateNotification = "_QV_PUBLISH_ATOM_UPDATE_";

    QVPublishAtomManger();
    static QVPublishAtomManger& sharedInstance();

    // 0 or 1: new activities, votes or shows exist.
    Observable<std::int64_t> activityUpdateCount{0};
    Observable<std::int64_t> voteUpdateCount{0};
    Observable<std::int64_t> blogUpdateCount{0};

    void setActivityUpdateCount(std::int64_t count) { activityUpdateCount.set(count); }
    void setVoteUpdateCount(std::int64_t count) { voteUpdateCount.set(count); }
    void setBlogUpdateCount(std::int64_t count) { blogUpdateCount.set(count); }

    std::shared_ptr<QVPublishAtom> getPublishAtomInMemoryCache(std::int64_t atomID) const;
    // The shared instance of the post's id, else the post itself (not cached); never null for
    // a post.
    std::shared_ptr<QVPublishAtom> getPublishAtom(const std::shared_ptr<QVPublishAtom>& atom);
    bool isPublishAtomExist(std::int64_t atomID) const;
    // Merges the post into the shared instance of its id (which it becomes when there is none)
    // and stores it; callers keep the instance returned.
    std::shared_ptr<QVPublishAtom> updatePublishAtom(const std::shared_ptr<QVPublishAtom>& atom);
    // The same for a page of posts, from the main thread, for the sign-in of the call: the
    // stored copies of the posts not in memory are read on the database's queue, the posts are
    // merged a few hundred a turn (inPublishingTurns), and their rows written in one
    // transaction on the database's queue.
    void updatePublishAtoms(std::vector<std::shared_ptr<QVPublishAtom>> atoms);
    void deletePublishAtom(std::int64_t atomID);

    // Puts a sent post into (or takes a deleted one out of) the two cached lists of its kind.
    void syncNewPublishToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom);
    void syncDeletePublishToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom);

    void increaseActivityUpdateAtom();
    void increaseVoteUpdateAtom();
    void increaseBlogUpdateAtom();
    void clearActivityUpdateAtom();
    void clearVoteUpdateAtom();
    void clearBlogUpdateAtom();

    // Logout: empties the memory cache and lowers the flags in memory; the rows stay.
    void clean();

private:
    struct Page;

    std::shared_ptr<QVPublishAtom> findInMemory(std::int64_t atomID) const;
    void keepInMemory(const std::shared_ptr<QVPublishAtom>& atom);
    // The shared instance of the post's id with the post merged into it: the one in memory,
    // else the stored copy, else the post itself, kept in memory from then on.
    template <class StoredCopy>
    std::shared_ptr<QVPublishAtom> merge(const std::shared_ptr<QVPublishAtom>& atom,
                                         StoredCopy&& storedCopy);
    void mergePageInTurns(const std::shared_ptr<Page>& page);
    // A row about to be written or removed on its own: no page's batch writes it afterwards.
    void withdrawFromPages(std::int64_t atomID);
    void syncToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom, bool insert);
    // Sets the flag through its setter, then stores it.
    void storeFlag(Observable<std::int64_t>& flag, const char* key, std::int64_t value);

    mutable std::mutex memoryMutex_;
    std::unordered_map<std::int64_t, std::shared_ptr<QVPublishAtom>> memory_;
    // The rows of the pages merged whose batch may not be written yet; main thread.
    std::vector<std::weak_ptr<QVPendingRows>> pageRows_;
    ObserverToken updateObserver_;
};

}  // namespace quelto
