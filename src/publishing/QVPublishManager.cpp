#include "publishing/QVPublishManager.h"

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

void broadcastOnMain(const char* name, const std::shared_ptr<QVPublishAtom>& atom) {
    DispatchQueue::main().async(
        [name, atom] { NotificationCenter::defaultCenter().post(name, atom); });
}

}  // namespace

QVPublishManager& QVPublishManager::sharedInstance() {
    return AppContext::current().shared<QVPublishManager>();
}

std::shared_ptr<QVPublishAtom> QVPublishManager::publish(const std::shared_ptr<QVPublishAtom>& atom) {
    auto author = std::make_shared<QVUser>();
    if (std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user()) {
        author->copyUser(*user);
    }
    atom->author = author;
    atom->create_time = IOS8601::toIOS8601String(AppContext::current().clock().now());
    atom->update_time = atom->create_time;
    {
        // The editors' provisional id is the second the post was made, which two posts may
        // share; the outbox row and the delete go by id, so each listed post gets its own.
        std::lock_guard lock(publishArray_);
        for (bool taken = true; taken;) {
            taken = false;
            for (const auto& listed : publishArray_.allObjects()) {
                taken = taken || listed->id == atom->id;
            }
            atom->id += taken ? 1 : 0;
        }
        publishArray_.addObject(atom);
    }
    QVDBManager::sharedInstance().insertPublishTask(*atom);
    realPublish(atom);
    return atom;
}

void QVPublishManager::realPublish(const std::shared_ptr<QVPublishAtom>& atom) {
    auto task = QVPublicTask::initWithPublish(atom);
    task->setPublishSucceedHandle([this](const auto& sent) { handlePublishSucceed(sent); });
    task->setPublishFailedHandle([this](const auto& failed) { handlePublishFailed(failed); });
    QVTaskManager::sharedInstance().insertTask(task);
}

void QVPublishManager::cleanPublish(const std::shared_ptr<QVPublishAtom>& atom) {
    std::shared_ptr<QVPublishAtom> found;
    {
        std::lock_guard lock(publishArray_);
        for (const auto& listed : publishArray_.allObjects()) {
            if (listed->id == atom->id || (listed->uuid && listed->uuid == atom->uuid)) {
                found = listed;
                break;
            }
        }
        if (!found) {
            return;
        }
        removeListed(found);
    }
    QVDBManager::sharedInstance().removePublishTask(atom->id);
}

void QVPublishManager::clean() { publishArray_.removeAllObjects(); }

void QVPublishManager::importPublish(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    for (const auto& atom : atoms) {
        if (auto shared = QVPublishAtomManger::sharedInstance().getPublishAtom(atom)) {
            realPublish(shared);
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
    return filtered([&](const QVPublishAtom& atom) { return atom.parent && atom.parent->id == activity.id; });
}

void QVPublishManager::handlePublishSucceed(const std::shared_ptr<QVPublishAtom>& atom) {
    removeListed(atom);
    QVPublishAtomManger::sharedInstance().updatePublishAtom(atom);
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
    QVDBManager::sharedInstance().insertPublishTask(*atom);
    broadcastOnMain(kPostFailed, atom);
    debugLog("publish failed");
}

void QVPublishManager::removeListed(const std::shared_ptr<QVPublishAtom>& atom) {
    std::lock_guard lock(publishArray_);
    const std::size_t index = publishArray_.indexOfObject(atom);
    if (index != QMSafeMutableArray<QVPublishAtom>::NSNotFound) {
        publishArray_.removeObjectAtIndex(index);
    }
}

}  // namespace quelto
