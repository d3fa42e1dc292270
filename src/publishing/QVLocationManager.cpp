#include "publishing/QVLocationManager.h"

#include "core/AppSettings.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "services/MapService.h"

namespace quelto {

QVLocationManager& QVLocationManager::sharedInstance() {
    return AppContext::current().shared<QVLocationManager>();
}

void QVLocationManager::startBaiduMap() {
    const AppSettings& settings = AppSettings::sharedInstance();
    const std::string& key = settings.isProductionAPI() ? settings.serviceKeys.mapKeyProduction
                                                        : settings.serviceKeys.mapKeyTest;
    if (!MapService::sharedInstance().start(key)) {
        debugLog("map service failed to start");
    }
}

void QVLocationManager::getAndUploadLocation() {}

}  // namespace quelto
