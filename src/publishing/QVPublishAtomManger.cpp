#include "publishing/QVPublishAtomManger.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "core/QVPendingRows.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishingQueue.h"

namespace quelto {

namespace {

constexpr const char* kActivityUpdateKey = "PUBLISH_UPDATE_KEY_ACTIVITY";
constexpr const char* kVoteUpdateKey = "PUBLISH_UPDATE_KEY_VOTE";
constexpr const char* kBlogUpdateKey = "PUBLISH_UPDATE_KEY_BLOG";

struct FeedKeys {
    const char* everyone;
    const char* author;
};

// The cached lists a post of this kind appears in; none for other kinds.
std::optional<FeedKeys> feedKeys(std::optional<std::int32_t> type) {
    switch (type.value_or(0)) {
        case QVPublishAtom::kTypeBlog:
        case QVPublishAtom::kTypeActivityNotice:
            return FeedKeys{"FIND_PAGE_SHOW_KEY", "SELF_PAGE_SHOW_KEY"};
        case QVPublishAtom::kTypeVote:
            return FeedKeys{"FIND_PAGE_VOTE_KEY", "SELF_PAGE_VOTE_KEY"};
        case QVPublishAtom::kTypeActivity:
            return FeedKeys{"FIND_PAGE_ACTIVITY_KEY", "SELF_PAGE_ACTIVITY_KEY"};
        default:
            return std::nullopt;
    }
}

bool samePost(const QVPublishAtom& entry, const QVPublishAtom& atom) {
    return entry.id == atom.id || (entry.uuid && entry.uuid == atom.uuid);
}

// Replaces the first entry of the same post, else puts the post first; or takes the first
// entry of the same post out.
void patchList(std::vector<std::shared_ptr<QVPublishAtom>>& list,
               const std::shared_ptr<QVPublishAtom>& atom, bool insert) {
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (*entry && samePost(**entry, *atom)) {
            if (insert) {
                *entry = atom;
            } else {
                list.erase(entry);
            }
            return;
        }
    }
    if (insert) {
        list.insert(list.begin(), atom);
    }
}

// A copy of the post merged into its shared instance by their stamps, with what was measured on
// it when its texts were taken.
void mergeCopy(QVPublishAtom& shared, QVPublishAtom& copy, std::uint64_t askedAt) {
    if (shared.mergeCopyAskedAt(copy, askedAt)) {
        shared.takeMeasurementsOf(copy);
    }
}

}  // namespace

QVPublishAtomManger::QVPublishAtomManger()
    : updateObserver_(NotificationCenter::defaultCenter().addObserver(
          kPublishAtomUpdateNotification, [this](const Notification& notification) {
              auto atom = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
              if (!atom || !*atom) {
                  return;
              }
              // Taken up later on the publishing queue, and only while the database it was
              // meant for is still open: a logout in between drops it.
              std::shared_ptr<LRSKeyValueStore> store = QVDBManager::sharedInstance().dbStore();
              DispatchQueue::main().async([this, atom = *atom, store] {
                  if (store == QVDBManager::sharedInstance().dbStore()) {
                      mergeLocalCopy(atom);
                  }
              });
          })) {}

QVPublishAtomManger& QVPublishAtomManger::sharedInstance() {
    return AppContext::current().shared<QVPublishAtomManger>();
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::findInMemory(std::int64_t atomID) const {
    std::lock_guard lock(memoryMutex_);
    const auto found = memory_.find(atomID);
    return found == memory_.end() ? nullptr : found->second;
}

void QVPublishAtomManger::keepInMemory(const std::shared_ptr<QVPublishAtom>& atom) {
    std::lock_guard lock(memoryMutex_);
    memory_.emplace(atom->id, atom);
}

QVPublishAtomManger::Stamp QVPublishAtomManger::stampNow() {
    return ++clock_;
}

void QVPublishAtomManger::stampOwnChange(QVPublishAtom& atom, QVPublishAtom::OwnChange change) {
    atom.stampOwnChange(change, stampNow());
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::getPublishAtomInMemoryCache(
    std::int64_t atomID) const {
    return findInMemory(atomID);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::getPublishAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    return instanceOf(atom, WhenMissing::LeaveOut);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::adoptPublishAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    return instanceOf(atom, WhenMissing::Adopt);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::instanceOf(
    const std::shared_ptr<QVPublishAtom>& atom, WhenMissing missing) {
    if (!atom) {
        return nullptr;
    }
    return onPublishingQueue([&]() -> std::shared_ptr<QVPublishAtom> {
        if (auto cached = findInMemory(atom->id)) {
            return cached;
        }
        if (auto stored = QVDBManager::sharedInstance().getPublish(atom->id)) {
            keepInMemory(stored);
            return stored;
        }
        if (missing == WhenMissing::LeaveOut) {
            return atom;
        }
        // A copy kept from before the post was deleted (a stored list) shows it no more.
        if (wasDeleted(atom->id)) {
            return nullptr;
        }
        keepInMemory(atom);
        return atom;
    });
}

bool QVPublishAtomManger::isPublishAtomExist(std::int64_t atomID) const {
    return findInMemory(atomID) || QVDBManager::sharedInstance().isPublishAtomExist(atomID);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::mergeLocalCopy(
    const std::shared_ptr<QVPublishAtom>& atom) {
    return mergeAndStore(atom, std::nullopt);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::mergeFetchedCopy(
    const std::shared_ptr<QVPublishAtom>& copy, Stamp askedAt) {
    return mergeAndStore(copy, askedAt);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::mergeAndStore(
    const std::shared_ptr<QVPublishAtom>& copy, std::optional<Stamp> askedAt) {
    if (!copy) {
        return nullptr;
    }
    return onPublishingQueue([&] {
        // The user deleted the post: no copy, whenever it was asked for, brings it back.
        if (wasDeleted(copy->id)) {
            return copy;
        }
        QVDBManager& db = QVDBManager::sharedInstance();
        std::shared_ptr<QVPublishAtom> shared = findInMemory(copy->id);
        if (!shared) {
            // From now on the stored copy is the instance, else the copy itself.
            shared = db.getPublish(copy->id);
            if (!shared) {
                shared = copy;
            }
            keepInMemory(shared);
        }
        if (shared == copy) {
            // The instance itself, changed on a screen: nothing to merge; a fetched post that
            // becomes the instance holds the copy asked for then.
            if (askedAt) {
                shared->copiedAt = std::max(shared->copiedAt, *askedAt);
            }
        } else if (askedAt) {
            mergeCopy(*shared, *copy, *askedAt);
        } else {
            // A copy of no fetch, of no known age: taken whole but for the own changes it does
            // not know of, and the copy the instance holds stays the one it was.
            shared->copyPublishAtom(*copy);
            shared->takeMeasurementsOf(*copy);
        }
        // A page's row put before now would write an older text after this one.
        withdrawFromPages(shared->id);
        db.insertPublish(*shared);
        return shared;
    });
}

// A page's shared instances in its order, when it was asked for, its copies of the posts that
// were in memory when it came (merged in turns), the ids of those that were not in memory and
// their stored copies, and the rows put so far.
struct QVPublishAtomManger::Page {
    std::vector<std::shared_ptr<QVPublishAtom>> shared;
    Stamp askedAt = 0;
    std::vector<std::pair<std::size_t, std::shared_ptr<QVPublishAtom>>> copies;
    std::size_t nextCopy = 0;
    Merged merged;
    std::vector<std::int64_t> unknown;
    QVDBManager::StoredPosts stored;
    std::size_t nextRow = 0;
    std::shared_ptr<QVPendingRows> rows = std::make_shared<QVPendingRows>();
    SignInSession session;
};

std::vector<std::shared_ptr<QVPublishAtom>> QVPublishAtomManger::mergePage(
    const std::vector<std::shared_ptr<QVPublishAtom>>& atoms, Stamp askedAt, Merged merged) {
    auto page = std::make_shared<Page>();
    page->shared.reserve(atoms.size());
    page->askedAt = askedAt;
    page->merged = std::move(merged);
    for (const auto& atom : atoms) {
        // A post the user deleted stays out of every page (the service may list it a while yet).
        if (!atom || wasDeleted(atom->id)) {
            continue;
        }
        // A post without an id yet has no instance to share.
        if (atom->id == 0) {
            page->shared.push_back(atom);
            continue;
        }
        std::shared_ptr<QVPublishAtom> shared = findInMemory(atom->id);
        if (!shared) {
            shared = atom;
            shared->copiedAt = askedAt;
            keepInMemory(shared);
            page->unknown.push_back(atom->id);
        } else if (shared != atom) {
            page->copies.emplace_back(page->shared.size(), atom);
        }
        page->shared.push_back(std::move(shared));
    }
    // An empty page too: `merged` hears of it in its turn.
    enqueue(merging_, page, &QVPublishAtomManger::mergeInTurns);
    return page->shared;
}

void QVPublishAtomManger::enqueue(Pages& queue, const std::shared_ptr<Page>& page, Stage start) {
    // A page left behind by a sign-in that ended never finishes: the next one does not wait for it.
    std::erase_if(queue, [](const auto& waiting) { return waiting->session.hasEnded(); });
    queue.push_back(page);
    if (queue.size() == 1) {
        const SignInSession::Scope scope(page->session);
        (this->*start)(page);
    }
}

void QVPublishAtomManger::startNext(Pages& queue, const std::shared_ptr<Page>& done, Stage start) {
    if (queue.empty() || queue.front() != done) {
        return;
    }
    queue.pop_front();
    if (!queue.empty()) {
        const SignInSession::Scope scope(queue.front()->session);
        (this->*start)(queue.front());
    }
}

void QVPublishAtomManger::mergeInTurns(const std::shared_ptr<Page>& page) {
    // A short page, with none before it, is merged within the call.
    inPublishingTurns([this, page] { return mergeNextOf(*page); },
                      [this, page] {
                          handOver(*page);
                          if (!page->shared.empty()) {
                              enqueue(storing_, page, &QVPublishAtomManger::readStoredCopies);
                          }
                          startNext(merging_, page, &QVPublishAtomManger::mergeInTurns);
                      },
                      "the post cache's merge of a page");
}

bool QVPublishAtomManger::mergeNextOf(Page& page) {
    if (page.nextCopy == page.copies.size()) {
        return false;
    }
    auto& [place, copy] = page.copies[page.nextCopy++];
    // What the user changed since the page was asked for, and a copy asked for after it, stay.
    mergeCopy(*page.shared[place], *copy, page.askedAt);
    copy.reset();
    return true;
}

void QVPublishAtomManger::handOver(Page& page) {
    if (!page.merged) {
        return;
    }
    std::vector<std::shared_ptr<QVPublishAtom>> shown = page.shared;
    // A post deleted since the page came is not shown again.
    if (!deleted_.empty()) {
        std::erase_if(shown, [this](const auto& shared) { return wasDeleted(shared->id); });
    }
    std::exchange(page.merged, {})(std::move(shown));
}

void QVPublishAtomManger::readStoredCopies(const std::shared_ptr<Page>& page) {
    if (page->unknown.empty()) {
        putRowsInTurns(page);
        return;
    }
    QVDBManager::sharedInstance().getPublishes(std::move(page->unknown),
                                               [this, page](QVDBManager::StoredPosts stored) {
                                                   page->stored = std::move(stored);
                                                   putRowsInTurns(page);
                                               });
}

void QVPublishAtomManger::putRowsInTurns(const std::shared_ptr<Page>& page) {
    std::erase_if(pageRows_, [](const auto& rows) { return rows.expired(); });
    pageRows_.push_back(page->rows);
    inPublishingTurns([this, page] { return putNextRowOf(*page); },
                      [this, page] {
                          QVDBManager::sharedInstance().insertPublishes(page->rows);
                          startNext(storing_, page, &QVPublishAtomManger::readStoredCopies);
                      },
                      "the post cache's rows of a page", FirstTurn::Next);
}

bool QVPublishAtomManger::putNextRowOf(Page& page) {
    if (page.nextRow == page.shared.size()) {
        return false;
    }
    const std::shared_ptr<QVPublishAtom>& shared = page.shared[page.nextRow++];
    // Deleted since the page came, it stays deleted; a post without an id has no row.
    if (shared->id == 0 || wasDeleted(shared->id)) {
        return true;
    }
    if (const auto stored = page.stored.find(shared->id); stored != page.stored.end()) {
        shared->copyMissingFrom(*stored->second);
        page.stored.erase(stored);
    }
    // The newest text of a post goes in the last batch that holds it.
    withdrawFromPages(shared->id);
    page.rows->put(shared->id, toJsonText(*shared));
    return true;
}

bool QVPublishAtomManger::wasDeleted(std::int64_t atomID) const {
    return atomID != 0 && deleted_.contains(atomID);
}

void QVPublishAtomManger::withdrawFromPages(std::int64_t atomID) {
    for (const std::weak_ptr<QVPendingRows>& weak : pageRows_) {
        if (const std::shared_ptr<QVPendingRows> rows = weak.lock()) {
            rows->withdraw(atomID);
        }
    }
}

void QVPublishAtomManger::deletePublishAtom(std::int64_t atomID) {
    onPublishingQueue([&] {
        std::shared_ptr<QVPublishAtom> gone;
        {
            std::lock_guard lock(memoryMutex_);
            if (const auto found = memory_.find(atomID); found != memory_.end()) {
                gone = std::move(found->second);
                memory_.erase(found);
            }
        }
        deleted_.insert(atomID);
        withdrawFromPages(atomID);
        QVDBManager::sharedInstance().removePublish(atomID);
    });
}

void QVPublishAtomManger::syncNewPublishToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom) {
    syncToUserCacheTable(atom, true);
}

void QVPublishAtomManger::syncDeletePublishToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom) {
    syncToUserCacheTable(atom, false);
}

void QVPublishAtomManger::syncToUserCacheTable(const std::shared_ptr<QVPublishAtom>& atom, bool insert) {
    if (!atom) {
        return;
    }
    // The post as it is now, read where it is changed; the lists get their own copy.
    std::optional<FeedKeys> kinds;
    std::int64_t authorID = 0;
    std::string text;
    onPublishingQueue([&] {
        kinds = feedKeys(atom->type);
        authorID = atom->author ? atom->author->id : 0;
        text = toJsonText(*atom);
    });
    if (!kinds) {
        return;
    }
    const std::string authorKey = std::string(kinds->author) + "_" + std::to_string(authorID);
    for (const std::string& key : {std::string(kinds->everyone), authorKey}) {
        QVDBManager::sharedInstance().changeReleation(key, [text, insert](QVPublishAtomRelation& page) {
            auto copy = fromStoredJsonText<QVPublishAtom>(text);
            if (copy && page.data) {  // a page that read has its list
                patchList(*page.data, copy, insert);
            }
        });
    }
}

void QVPublishAtomManger::increaseActivityUpdateAtom() {
    storeFlag(activityUpdateCount, kActivityUpdateKey, 1);
}

void QVPublishAtomManger::increaseVoteUpdateAtom() { storeFlag(voteUpdateCount, kVoteUpdateKey, 1); }

void QVPublishAtomManger::increaseBlogUpdateAtom() { storeFlag(blogUpdateCount, kBlogUpdateKey, 1); }

void QVPublishAtomManger::clearActivityUpdateAtom() {
    storeFlag(activityUpdateCount, kActivityUpdateKey, 0);
}

void QVPublishAtomManger::clearVoteUpdateAtom() { storeFlag(voteUpdateCount, kVoteUpdateKey, 0); }

void QVPublishAtomManger::clearBlogUpdateAtom() { storeFlag(blogUpdateCount, kBlogUpdateKey, 0); }

void QVPublishAtomManger::storeFlag(Observable<std::int64_t>& flag, const char* key,
                                    std::int64_t value) {
    // While signed in the row holds what memory holds: a value that is there already is not
    // written again (every first page of a list lowers its flag, and a write on the main thread
    // waits for whatever the database is doing).
    const bool changed = flag.get() != value;
    flag.set(value);
    if (changed) {
        QVDBManager::sharedInstance().updatePublishUpdateTable(key, value);
    }
}

void QVPublishAtomManger::clean() {
    onPublishingQueue([&] {
        std::unordered_map<std::int64_t, std::shared_ptr<QVPublishAtom>> gone;
        {
            std::lock_guard lock(memoryMutex_);
            gone.swap(memory_);
        }
        pageRows_.clear();
        merging_.clear();
        storing_.clear();
        deleted_.clear();
        setActivityUpdateCount(0);
        setVoteUpdateCount(0);
        setBlogUpdateCount(0);
    });
}

}  // namespace quelto
