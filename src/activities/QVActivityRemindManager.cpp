#include "activities/QVActivityRemindManager.h"

#include "foundation/AppContext.h"

namespace quelto {

QVActivityRemindManager& QVActivityRemindManager::sharedInstance() {
    return AppContext::current().shared<QVActivityRemindManager>();
}

}  // namespace quelto
