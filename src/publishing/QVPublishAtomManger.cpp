#include "publishing/QVPublishAtomManger.h"

#include <nlohmann/json.hpp>

#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "core/QVPendingRows.h"
#include "foundation/AppContext.h"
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
                      updatePublishAtom(atom);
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

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::getPublishAtomInMemoryCache(
    std::int64_t atomID) const {
    return findInMemory(atomID);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::getPublishAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return nullptr;
    }
    return onPublishingQueue([&] {
        if (auto cached = findInMemory(atom->id)) {
            return cached;
        }
        if (auto stored = QVDBManager::sharedInstance().getPublish(atom->id)) {
            keepInMemory(stored);
            return stored;
        }
        return atom;
    });
}

bool QVPublishAtomManger::isPublishAtomExist(std::int64_t atomID) const {
    return findInMemory(atomID) || QVDBManager::sharedInstance().isPublishAtomExist(atomID);
}

template <class StoredCopy>
std::shared_ptr<QVPublishAtom> QVPublishAtomManger::merge(const std::shared_ptr<QVPublishAtom>& atom,
                                                         StoredCopy&& storedCopy) {
    if (auto cached = findInMemory(atom->id)) {
        if (cached != atom) {
            cached->copyPublishAtom(*atom);
        }
        return cached;
    }
    std::shared_ptr<QVPublishAtom> shared = storedCopy();
    if (shared) {
        shared->copyPublishAtom(*atom);
    } else {
        shared = atom;
    }
    keepInMemory(shared);
    return shared;
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::updatePublishAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return nullptr;
    }
    return onPublishingQueue([&] {
        QVDBManager& db = QVDBManager::sharedInstance();
        std::shared_ptr<QVPublishAtom> shared = merge(atom, [&] { return db.getPublish(atom->id); });
        withdrawFromPages(shared->id);
        db.insertPublish(*shared);
        return shared;
    });
}

// A page's posts, the stored copies of those that were not in memory, and the rows merged.
struct QVPublishAtomManger::Page {
    std::vector<std::shared_ptr<QVPublishAtom>> atoms;
    QVDBManager::StoredPosts stored;
    std::size_t merged = 0;
    std::shared_ptr<QVPendingRows> rows = std::make_shared<QVPendingRows>();
};

void QVPublishAtomManger::updatePublishAtoms(std::vector<std::shared_ptr<QVPublishAtom>> atoms) {
    std::erase(atoms, nullptr);
    if (atoms.empty()) {
        return;
    }
    std::vector<std::int64_t> missing;
    for (const auto& atom : atoms) {
        if (!findInMemory(atom->id)) {
            missing.push_back(atom->id);
        }
    }
    auto page = std::make_shared<Page>();
    page->atoms = std::move(atoms);
    QVDBManager::sharedInstance().getPublishes(
        std::move(missing), [this, page](QVDBManager::StoredPosts stored) {
            page->stored = std::move(stored);
            mergePageInTurns(page);
        });
}

void QVPublishAtomManger::mergePageInTurns(const std::shared_ptr<Page>& page) {
    std::erase_if(pageRows_, [](const auto& rows) { return rows.expired(); });
    pageRows_.push_back(page->rows);
    inPublishingTurns(
        [this, page] {
            if (page->merged == page->atoms.size()) {
                return false;
            }
            const std::shared_ptr<QVPublishAtom>& atom = page->atoms[page->merged++];
            const std::shared_ptr<QVPublishAtom> shared =
                merge(atom, [&]() -> std::shared_ptr<QVPublishAtom> {
                    const auto stored = page->stored.find(atom->id);
                    return stored == page->stored.end() ? nullptr : stored->second;
                });
            // The newest text of a post goes in the last batch that holds it.
            withdrawFromPages(shared->id);
            page->rows->put(shared->id, toJsonText(*shared));
            return true;
        },
        [page] { QVDBManager::sharedInstance().insertPublishes(page->rows); },
        "the post cache's merge of a page");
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
    flag.set(value);
    QVDBManager::sharedInstance().updatePublishUpdateTable(key, flag.get());
}

void QVPublishAtomManger::clean() {
    onPublishingQueue([&] {
        std::unordered_map<std::int64_t, std::shared_ptr<QVPublishAtom>> gone;
        {
            std::lock_guard lock(memoryMutex_);
            gone.swap(memory_);
        }
        pageRows_.clear();
        setActivityUpdateCount(0);
        setVoteUpdateCount(0);
        setBlogUpdateCount(0);
    });
}

}  // namespace quelto
