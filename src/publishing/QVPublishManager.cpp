/*
 * Keeps the list of posts on their way out and takes each through the outbox table, the send queue
 * and the post cache. publish gives a post an id of its own, lists it, stores its outbox row and
 * queues a send task. The task's handlers finish the work: a sent post leaves the list and is
 * merged into the cache, while a failed one stays listed for a retry, and both are announced on
 * the main thread. The list's own lock also guards givenIds_.
 */
#include "publishing/QVPublishManager.h"

#include <limits>
#include <utility>

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVDBManager.h"
#include "core/QVGuideManager.h"
#include "core/QVTaskManager.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVPublicTask.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

namespace {

// The name is captured as a bare pointer, so it must outlive the queued block, as a string
// constant does.
void broadcastOnMain(const char* name, const std::shared_ptr<QVPublishAtom>& atom) {
    DispatchQueue::main().async(
        [name, atom] { NotificationCenter::defaultCenter().post(name, atom); });
}

// The id after `id`, wrapping at the end of the range so a search always ends.
std::int64_t followingProvisionalId(std::int64_t id) {
    return id == std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::min()
                                                          : id + 1;
}

}  // namespace

QVPublishManager& QVPublishManager::sharedInstance() {
    return AppContext::current().shared<QVPublishManager>();
}

std::shared_ptr<QVPublishAtom> QVPublishManager::publish(const std::shared_ptr<QVPublishAtom>& atom) {
    // The author is a QVUser of the post's own; with nobody signed in it is an empty one, not
    // null.
    auto author = std::make_shared<QVUser>();
    if (std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user()) {
        author->copyUser(*user);
    }
    atom->author = author;
    atom->create_time = IOS8601::toIOS8601String(AppContext::current().clock().now());
    atom->update_time = atom->create_time;
    {
        // The editors' provisional id is the second the post was made, which two posts may
        // share; the outbox row and the delete go by id, so each post gets its own.
        std::lock_guard lock(publishArray_);
        // The id is claimed and the post listed under one lock, so no other thread sees one
        // without the other.
        atom->id = claimId(atom);
        publishArray_.addObject(atom);
    }
    // The row goes by the id, so it follows the claim; it comes before the send so that the post
    // is already stored when sending starts.
    QVDBManager::sharedInstance().insertPublishTask(*atom);
    realPublish(atom);
    return atom;
}

void QVPublishManager::reserveIds(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    std::lock_guard lock(publishArray_);
    for (const auto& atom : atoms) {
        holdId(atom->id, atom);
    }
}

// Call with the list's lock held. True when the post now has the id: nobody had it, the post had
// it already, or its last holder no longer exists. The holder is a weak pointer, so the table
// keeps no post alive, and the entry outlives its post because searches still pass through it.
bool QVPublishManager::holdId(std::int64_t id, const std::shared_ptr<QVPublishAtom>& atom) {
    const auto [given, added] = givenIds_.try_emplace(id, GivenId{atom, followingProvisionalId(id)});
    const std::shared_ptr<QVPublishAtom> holder = given->second.holder.lock();
    if (added || holder == atom) {
        return true;
    }
    if (holder) {
        return false;
    }
    // Its post is gone altogether, so no listed post has the id.
    given->second.holder = atom;
    return true;
}

// Call with the list's lock held. If A holds 100 and B wants it, B gets 101 and the entry of 100
// now leads to 102. When C wants 100 too, the search starts at 102 and takes it at once. The
// search stops only at an id with no entry, so an id whose post is gone is reused only when it is
// the one wanted.
std::int64_t QVPublishManager::claimId(const std::shared_ptr<QVPublishAtom>& atom) {
    const std::int64_t wanted = atom->id;
    if (holdId(wanted, atom)) {
        return wanted;
    }
    std::int64_t free = givenIds_.at(wanted).searchOn;
    for (auto next = givenIds_.find(free); next != givenIds_.end(); next = givenIds_.find(free)) {
        free = next->second.searchOn;
    }
    const std::int64_t past = followingProvisionalId(free);
    givenIds_.emplace(free, GivenId{atom, past});
    // Every id walked is given up to the new one: later searches jump straight past it.
    for (std::int64_t id = wanted; id != free;) {
        // exchange returns the old link while writing the new one, so the walk follows the same
        // chain as the search above and ends at `free`.
        id = std::exchange(givenIds_.at(id).searchOn, past);
    }
    return free;
}

void QVPublishManager::realPublish(const std::shared_ptr<QVPublishAtom>& atom) {
    auto task = QVPublicTask::initWithPublish(atom);
    // The handlers hold the bare manager, so it must outlive every task queued here.
    task->setPublishSucceedHandle([this](const auto& sent) { handlePublishSucceed(sent); });
    task->setPublishFailedHandle([this](const auto& failed) { handlePublishFailed(failed); });
    QVTaskManager::sharedInstance().insertTask(task);
}

void QVPublishManager::cleanPublish(const std::shared_ptr<QVPublishAtom>& atom) {
    std::shared_ptr<QVPublishAtom> found;
    {
        std::lock_guard lock(publishArray_);
        for (const auto& listed : publishArray_.allObjects()) {
            // The uuid counts only when the listed post has one; otherwise two posts without a
            // uuid would pass for the same post.
            if (listed->id == atom->id || (listed->uuid && listed->uuid == atom->uuid)) {
                found = listed;
                break;
            }
        }
        if (!found) {
            return;
        }
        // removeListed takes the list's lock again while it is held here, so the lock must be one
        // the same thread can take twice.
        removeListed(found);
    }
    QVDBManager::sharedInstance().removePublishTask(atom->id);
}

// The outbox rows stay. A send still under way that fails later finds its post unlisted, and
// handlePublishFailed drops it.
void QVPublishManager::clean() {
    std::lock_guard lock(publishArray_);
    publishArray_.removeAllObjects();
    givenIds_.clear();
}

void QVPublishManager::importPublish(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    for (const auto& atom : atoms) {
        // Sends the cache's shared instance of the post if there is one, so that screens showing
        // it see its state change.
        if (auto shared = QVPublishAtomManger::sharedInstance().getPublishAtom(atom)) {
            realPublish(shared);
            reserveIds({shared});
            publishArray_.addObject(shared);
        }
    }
}

template <class Keep>
std::vector<std::shared_ptr<QVPublishAtom>> QVPublishManager::filtered(Keep keep) const {
    std::vector<std::shared_ptr<QVPublishAtom>> found;
    for (const auto& atom : publishArray_.allObjects()) {
        if (keep(*atom)) {
            found.push_back(atom);
        }
    }
    return found;
}

std::vector<std::shared_ptr<QVPublishAtom>> QVPublishManager::getPublishActivityTask() const {
    // An empty type equals no constant, so a post without one is left out here and in the two
    // queries below.
    return filtered([](const QVPublishAtom& atom) { return atom.type == QVPublishAtom::kTypeActivity; });
}

std::vector<std::shared_ptr<QVPublishAtom>> QVPublishManager::getPublishVoteTask() const {
    return filtered([](const QVPublishAtom& atom) { return atom.type == QVPublishAtom::kTypeVote; });
}

std::vector<std::shared_ptr<QVPublishAtom>> QVPublishManager::getPublishShowTask() const {
    return filtered([](const QVPublishAtom& atom) { return atom.type == QVPublishAtom::kTypeBlog; });
}

std::vector<std::shared_ptr<QVPublishAtom>> QVPublishManager::getPublishFailedTask() const {
    return filtered([](const QVPublishAtom& atom) { return atom.publishState.get() == 2; });
}

std::vector<std::shared_ptr<QVPublishAtom>> QVPublishManager::getPublishFailedTaskInActivityShow(
    const QVPublishAtom& activity) const {
    // Takes the listed posts under this activity whatever their publishState, those still being
    // sent included.
    return filtered([&](const QVPublishAtom& atom) { return atom.parent && atom.parent->id == activity.id; });
}

void QVPublishManager::handlePublishSucceed(const std::shared_ptr<QVPublishAtom>& atom) {
    // Off the list before the announcement, so observers that read the list again no longer find
    // the post there.
    removeListed(atom);
    QVPublishAtomManger::sharedInstance().mergeLocalCopy(atom);
    QVPublishAtomManger::sharedInstance().syncNewPublishToUserCacheTable(atom);
    if (atom->isActivity()) {
        QVGuideManager::sharedInstance().updateGuide(1, true);
    }
    broadcastOnMain(kPostSucceed, atom);
    debugLog("publish succeed");
}

void QVPublishManager::handlePublishFailed(const std::shared_ptr<QVPublishAtom>& atom) {
    // A post deleted or dropped at logout while it was being sent stays gone, and never
    // reaches the next user's outbox.
    if (publishArray_.indexOfObject(atom) == QMSafeMutableArray<QVPublishAtom>::NSNotFound) {
        return;
    }
    // Writes the post to the outbox as it stands after the failed send. It also stays listed,
    // where getPublishFailedTask finds it.
    QVDBManager::sharedInstance().insertPublishTask(*atom);
    broadcastOnMain(kPostFailed, atom);
    debugLog("publish failed");
}

void QVPublishManager::removeListed(const std::shared_ptr<QVPublishAtom>& atom) {
    // One lock covers the lookup and the removal, since a change between them could make the index
    // point at another post. A post not listed is ignored.
    std::lock_guard lock(publishArray_);
    const std::size_t index = publishArray_.indexOfObject(atom);
    if (index != QMSafeMutableArray<QVPublishAtom>::NSNotFound) {
        publishArray_.removeObjectAtIndex(index);
    }
}

}  // namespace quelto
