/*
 * Hands out push clients: a factory set beforehand wins, then the MQTT client on the configured
 * broker, and with neither the caller gets null and has to run without push.
 */
#include "services/PushClient.h"

#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "services/MQTTPushClient.h"

namespace quelto {

PushService& PushService::sharedInstance() { return AppContext::current().shared<PushService>(); }

std::unique_ptr<PushClient> PushService::makeClient(const PushCredentials& credentials,
                                                    const std::string& appVersion, PushClientDelegate& delegate,
                                                    const std::optional<std::string>& identity) {
    if (factory_) {
        return factory_(credentials, appVersion, delegate, identity);
    }
    if (broker_) {
        return std::make_unique<MQTTPushClient>(credentials, appVersion, delegate, *broker_, identity);
    }
    // The flag belongs to the instance, so repeated requests without a broker log this once per
    // application context.
    if (!saidNoBroker_) {
        saidNoBroker_ = true;
        debugLog("no push broker is configured; the app runs without push");
    }
    return nullptr;
}

}  // namespace quelto
