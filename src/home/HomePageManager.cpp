#include "home/HomePageManager.h"

#include "foundation/AppContext.h"

namespace quelto {

HomePageManager& HomePageManager::sharedInstance() { return AppContext::current().shared<HomePageManager>(); }

void HomePageManager::clean() {
    // No home data is kept yet.
}

}  // namespace quelto
