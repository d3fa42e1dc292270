/*
 * Any non-empty key starts the service; a later call with an empty one stops it.
 */
#include "services/MapService.h"

#include "foundation/AppContext.h"

namespace quelto {

MapService& MapService::sharedInstance() { return AppContext::current().shared<MapService>(); }

bool MapService::start(const std::string& key) {
    started_ = !key.empty();
    return started_;
}

}  // namespace quelto
