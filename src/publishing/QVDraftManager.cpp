#include "publishing/QVDraftManager.h"

#include "core/QVDBManager.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishingQueue.h"

namespace quelto {

QVDraftManager& QVDraftManager::sharedInstance() {
    return AppContext::current().shared<QVDraftManager>();
}

void QVDraftManager::insertDraft(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    onPublishingQueue([&] {
        for (const auto& draft : draftsArray_.allObjects()) {
            if (draft->uuid == atom->uuid) {
                draft->copyPublishAtom(*atom);
                QVDBManager::sharedInstance().updateDraft(*draft);
                countDrafts();
                return;
            }
        }
        draftsArray_.insertObject(atom, 0);
        QVDBManager::sharedInstance().insertDraft(*atom);
        countDrafts();
    });
}

void QVDraftManager::deleteDraft(const QVPublishAtom& atom) {
    onPublishingQueue([&] {
        const auto drafts = draftsArray_.allObjects();
        for (std::size_t index = drafts.size(); index-- > 0;) {
            if (drafts[index]->uuid == atom.uuid) {
                draftsArray_.removeObjectAtIndex(index);
                QVDBManager::sharedInstance().deleteDraft(atom);
                break;
            }
        }
        countDrafts();
    });
}

void QVDraftManager::cleanDraft() {
    onPublishingQueue([&] {
        draftsArray_.removeAllObjects();
        QVDBManager::sharedInstance().cleanDraft();
        countDrafts();
    });
}

void QVDraftManager::importPublishAtomsFromDB(std::vector<std::shared_ptr<QVPublishAtom>> drafts) {
    // Handed to the main thread, not awaited there: the database opening goes on while the
    // main thread is busy with the start's other work. Later draft work on the main queue comes
    // after it, and a logout meanwhile drops it.
    SignInSession().onMainThread([this, drafts = std::move(drafts)] {
        for (const auto& draft : drafts) {
            draftsArray_.addObject(draft);
        }
        countDrafts();
    });
}

void QVDraftManager::clean() {
    onPublishingQueue([&] {
        draftsArray_.removeAllObjects();
        countDrafts();
    });
}

void QVDraftManager::countDrafts() { setDraftsCount(static_cast<std::int64_t>(draftsArray_.count())); }

}  // namespace quelto
