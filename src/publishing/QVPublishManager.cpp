#include "publishing/QVPublishManager.h"

#include "foundation/AppContext.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

QVPublishManager& QVPublishManager::sharedInstance() {
    return AppContext::current().shared<QVPublishManager>();
}

void QVPublishManager::publish(const std::shared_ptr<QVPublishAtom>& atom) {
    publishArray_.addObject(atom);
}

}  // namespace quelto
