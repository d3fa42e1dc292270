#include "publishing/QVPublishAtomManger.h"

#include <nlohmann/json.hpp>

#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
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
    for (const auto& atom : atomArray_.allObjects()) {
        if (atom->id == atomID) {
            return atom;
        }
    }
    return nullptr;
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
            atomArray_.addObject(stored);
            return stored;
        }
        return atom;
    });
}

bool QVPublishAtomManger::isPublishAtomExist(std::int64_t atomID) const {
    return findInMemory(atomID) || QVDBManager::sharedInstance().isPublishAtomExist(atomID);
}

std::shared_ptr<QVPublishAtom> QVPublishAtomManger::updatePublishAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return nullptr;
    }
    return onPublishingQueue([&] {
        QVDBManager& db = QVDBManager::sharedInstance();
        std::shared_ptr<QVPublishAtom> shared = findInMemory(atom->id);
        if (!shared) {
            shared = db.getPublish(atom->id);
            if (shared) {
                atomArray_.addObject(shared);
            }
        }
        if (!shared) {
            shared = atom;
            atomArray_.addObject(shared);
        } else if (shared != atom) {
            shared->copyPublishAtom(*atom);
        }
        db.insertPublish(*shared);
        return shared;
    });
}

void QVPublishAtomManger::deletePublishAtom(std::int64_t atomID) {
    onPublishingQueue([&] {
        if (auto cached = findInMemory(atomID)) {
            atomArray_.removeObjectAtIndex(atomArray_.indexOfObject(cached));
        }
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
        atomArray_.removeAllObjects();
        setActivityUpdateCount(0);
        setVoteUpdateCount(0);
        setBlogUpdateCount(0);
    });
}

}  // namespace quelto
