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
// them a turn of the main loop at a time, a page after the one before it, then its stored copies
// and rows follow the same way and its rows are written in one transaction on the database's
// serial queue; the cached discover lists are patched on that queue too, in the order asked. A
// copy merged into an instance undoes neither the user's own changes made since it was asked for
// nor a copy asked for after it, in whatever order the answers come (each post's stamps). A post
// the user deleted stays deleted for the rest of the sign-in: no page or copy, whenever it was
// asked for, puts it back into memory, the table or a list (the service may list it a while).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Observable.h"
#include "foundation/ObserverToken.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

class QVPendingRows;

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

    // The stamps of the cache's one clock (main thread or any other): each is later than every
    // stamp handed out before it. A fetch of posts takes one as it goes out and hands it with
    // its copies; the user's own changes take one as they are made.
    using Stamp = std::uint64_t;
    Stamp stampNow();
    // The user's own change of a post made here (a like or an unlike, a comment sent or
    // deleted), stamped as it is made, on the main thread: no copy asked for before it takes
    // the change's fields back, whenever that copy comes.
    void stampOwnChange(QVPublishAtom& atom, QVPublishAtom::OwnChange change);

    std::shared_ptr<QVPublishAtom> getPublishAtomInMemoryCache(std::int64_t atomID) const;
    // The shared instance of the post's id (memory, else the stored copy, which becomes it),
    // else the post itself, which stays outside the cache; never null for a post.
    std::shared_ptr<QVPublishAtom> getPublishAtom(const std::shared_ptr<QVPublishAtom>& atom);
    // The same, except that a post found nowhere becomes the shared instance of its id: what a
    // list shows is the post's one instance. Null for a post the user deleted in this sign-in.
    std::shared_ptr<QVPublishAtom> adoptPublishAtom(const std::shared_ptr<QVPublishAtom>& atom);
    bool isPublishAtomExist(std::int64_t atomID) const;
    // Merges a copy of the post that no fetch stamped (a post changed on a screen, a post just
    // sent) into the shared instance of its id (memory, else the stored copy; else the copy
    // becomes it), as QVPublishAtom::copyPublishAtom merges (whole, but for the user's own
    // changes it does not know of), and stores the instance; callers keep the instance
    // returned. A copy of a post the user deleted in this sign-in is handed back as it is,
    // neither kept nor stored.
    std::shared_ptr<QVPublishAtom> mergeLocalCopy(const std::shared_ptr<QVPublishAtom>& atom);
    // The same for a copy a fetch asked for at `askedAt` (stampNow), merged by the post's
    // stamps (QVPublishAtom::mergeCopyAskedAt): it leaves the user's own changes made since
    // alone, and only fills in what the instance lacks when the instance holds a copy asked for
    // later (the copy then ends up holding the merge).
    std::shared_ptr<QVPublishAtom> mergeFetchedCopy(const std::shared_ptr<QVPublishAtom>& copy,
                                                    Stamp askedAt);
    // A page of copies asked for at `askedAt`, from the main thread, for the sign-in of the
    // call. Gives the shared instances at once, in the page's order: the instance in memory,
    // else the page's post itself, which becomes it without a look at the stored copy (a post
    // without an id yet stays its own and has no row); a post the user deleted in this sign-in
    // is left out. Then, a page after the one before it, a turn of the main loop at a time
    // (inPublishingTurns): the copies are merged into the instances that were in memory by
    // their stamps, as mergeFetchedCopy merges one, and `merged` gets the instances, less the
    // posts deleted meanwhile (within the call for a short page with none before it). Last the
    // stored copies of the posts that were not in memory are read on the database's queue and
    // fill in what the page left out, and the rows are put, leaving out a post deleted
    // meanwhile, and written in one transaction on the database's queue.
    using Merged = std::function<void(std::vector<std::shared_ptr<QVPublishAtom>>)>;
    std::vector<std::shared_ptr<QVPublishAtom>> mergePage(
        const std::vector<std::shared_ptr<QVPublishAtom>>& atoms, Stamp askedAt,
        Merged merged = {});
    // The user deleted the post (the service agreed): it leaves memory and the table, and stays
    // out of both, and of every page handed out, until the sign-in ends.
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

    // Logout: empties the memory cache, forgets the posts deleted and lowers the flags in
    // memory; the rows stay.
    void clean();

private:
    struct Page;

    std::shared_ptr<QVPublishAtom> findInMemory(std::int64_t atomID) const;
    void keepInMemory(const std::shared_ptr<QVPublishAtom>& atom);
    // What becomes of a post whose id has no shared instance, in memory or stored.
    enum class WhenMissing { LeaveOut, Adopt };
    // The shared instance: the one in memory, else the stored copy, else the post itself.
    std::shared_ptr<QVPublishAtom> instanceOf(const std::shared_ptr<QVPublishAtom>& atom,
                                              WhenMissing missing);
    // mergeLocalCopy and mergeFetchedCopy: a copy no fetch stamped has no `askedAt`.
    std::shared_ptr<QVPublishAtom> mergeAndStore(const std::shared_ptr<QVPublishAtom>& copy,
                                                 std::optional<Stamp> askedAt);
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
    // Whether the user deleted the post in this sign-in; main thread.
    bool wasDeleted(std::int64_t atomID) const;
    // A row about to be written or removed: no page's batch writes it afterwards.
    void withdrawFromPages(std::int64_t atomID);
    void syncToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom, bool insert);
    // Sets the flag through its setter, then stores it when it changed.
    void storeFlag(Observable<std::int64_t>& flag, const char* key, std::int64_t value);

    std::atomic<Stamp> clock_{0};
    mutable std::mutex memoryMutex_;
    std::unordered_map<std::int64_t, std::shared_ptr<QVPublishAtom>> memory_;
    // The rows of the pages merged whose batch may not be written yet; main thread.
    std::vector<std::weak_ptr<QVPendingRows>> pageRows_;
    // The pages whose fresher copies are not all merged yet, and those whose rows are not all
    // put yet, the first of each under way; main thread.
    Pages merging_;
    Pages storing_;
    // The posts the user deleted in this sign-in; main thread.
    std::unordered_set<std::int64_t> deleted_;
    ObserverToken updateObserver_;
};

}  // namespace quelto
