#include "activities/QVActivityRemindManager.h"

#include "core/QVDBManager.h"
#include "foundation/AppContext.h"

namespace quelto {

QVActivityRemindManager& QVActivityRemindManager::sharedInstance() {
    return AppContext::current().shared<QVActivityRemindManager>();
}

void QVActivityRemindManager::increaseUnReadAtoms() {
    setUnReadAtomsCount(1);
    QVDBManager::sharedInstance().updateSettingsForUser();
}

void QVActivityRemindManager::clean() {
    setUnReadAtomsCount(0);
    QVDBManager::sharedInstance().updateSettingsForUser();
}

}  // namespace quelto
