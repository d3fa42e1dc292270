#pragma once
// The post cache, one shared object per post, and the new-posts flags behind the discover red
// points.
//
// Every caller gets the one shared instance of a post id (memory first, then the post table),
// and every update is merged into it: the cache owns each post, and every list, card and page
// that shows it holds that instance. All changes run on the publishing queue (the main queue):
// the memory cache, the merges, the post rows, so one id never has two instances and observers
// of a post hear on the main thread. The memory cache is found by id, under its own lock, from
// any thread. A page of posts has its instances at once; its fresher copies are merged into
// them a few hundred a turn, a page after the one before it, then its stored copies and rows
// follow the same way and its rows are written in one transaction on the database's serial
// queue; the cached discover lists are patched on that queue too, in the order asked.

#include <cstdint>
#include <deque>
#include <functional>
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
    // The same, except that a post found nowhere becomes the shared instance of its id: what a
    // list shows is the post's one instance.
    std::shared_ptr<QVPublishAtom> keepPublishAtom(const std::shared_ptr<QVPublishAtom>& atom);
    bool isPublishAtomExist(std::int64_t atomID) const;
    // Merges the post into the shared instance of its id (which it becomes when there is none)
    // and stores it; callers keep the instance returned.
    std::shared_ptr<QVPublishAtom> updatePublishAtom(const std::shared_ptr<QVPublishAtom>& atom);
    // The same for a page of posts, from the main thread, for the sign-in of the call. Gives
    // the shared instances at once, in the page's order: the instance in memory, else the post
    // itself, which becomes it (a post without an id yet stays its own and has no row). Then,
    // a page after the one before it, a few hundred a turn (inPublishingTurns): the fresher
    // copies are merged into the instances that were in memory, except into a post changed or
    // deleted on its own since the page came (what came later stays), and `merged` gets the
    // instances, less the posts deleted meanwhile (within the call for a short page with none
    // before it). Last the stored copies of the posts that were not in memory are read on the
    // database's queue and fill in what the page left out, and the rows are put, leaving out a
    // post deleted meanwhile, and written in one transaction on the database's queue.
    using Merged = std::function<void(std::vector<std::shared_ptr<QVPublishAtom>>)>;
    std::vector<std::shared_ptr<QVPublishAtom>> updatePublishAtoms(
        const std::vector<std::shared_ptr<QVPublishAtom>>& atoms, Merged merged = {});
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
    // The shared instance: the one in memory, else the stored copy, else the post itself (kept
    // in memory only when `keep` says so).
    std::shared_ptr<QVPublishAtom> sharedInstance(const std::shared_ptr<QVPublishAtom>& atom,
                                                  bool keep);
    using Pages = std::deque<std::shared_ptr<Page>>;
    using Stage = void (QVPublishAtomManger::*)(const std::shared_ptr<Page>&);
    // Pages go through each stage one after another: a page put last starts the stage when it is
    // first, and the next one starts once the one before it is done (or went with its sign-in).
    void enqueue(Pages& queue, const std::shared_ptr<Page>& page, Stage start);
    void startNext(Pages& queue, const std::shared_ptr<Page>& done, Stage start);
    void mergeInTurns(const std::shared_ptr<Page>& page);
    bool mergeNextOf(Page& page);
    // Gives `merged` the page's instances, once.
    void handOver(Page& page);
    void readStoredCopies(const std::shared_ptr<Page>& page);
    void putRowsInTurns(const std::shared_ptr<Page>& page);
    bool putNextRowOf(Page& page);
    // A post written or deleted on its own: no page merged or stored afterwards puts an older
    // copy back over it.
    void changedOnItsOwn(std::int64_t atomID);
    // A row about to be written or removed: no page's batch writes it afterwards.
    void withdrawFromPages(std::int64_t atomID);
    void syncToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom, bool insert);
    // Sets the flag through its setter, then stores it when it changed.
    void storeFlag(Observable<std::int64_t>& flag, const char* key, std::int64_t value);

    mutable std::mutex memoryMutex_;
    std::unordered_map<std::int64_t, std::shared_ptr<QVPublishAtom>> memory_;
    // The rows of the pages merged whose batch may not be written yet; main thread.
    std::vector<std::weak_ptr<QVPendingRows>> pageRows_;
    // The pages whose fresher copies are not all merged yet, and those whose rows are not all
    // put yet, the first of each under way; main thread.
    Pages merging_;
    Pages storing_;
    ObserverToken updateObserver_;
};

}  // namespace quelto
