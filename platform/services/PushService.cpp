#include "services/PushClient.h"

#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

PushService& PushService::sharedInstance() { return AppContext::current().shared<PushService>(); }

std::unique_ptr<PushClient> PushService::makeClient(const PushCredentials& credentials,
                                                    const std::string& appVersion, PushClientDelegate& delegate) {
    if (factory_) {
        return factory_(credentials, appVersion, delegate);
    }
    debugLog("no push service is configured");
    return nullptr;
}

}  // namespace quelto
