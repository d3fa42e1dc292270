#include "discover/QVDiscoversManager.h"

#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

QVDiscoversManager& QVDiscoversManager::sharedInstance() {
    return AppContext::current().shared<QVDiscoversManager>();
}

void QVDiscoversManager::clean() { logFunctionAndLine(); }

}  // namespace quelto
