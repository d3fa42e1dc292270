#include "chat/QVChatsManager.h"

#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVTextResponse.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "services/Reachability.h"

namespace quelto {

QVChatsManager& QVChatsManager::sharedInstance() { return AppContext::current().shared<QVChatsManager>(); }

void QVChatsManager::registerTokenToGeTui(const std::string& deviceToken) {
    if (!pushClientToken_) {
        ++pushClientStarts_;
    }
    pushClientToken_ = deviceToken;
    debugLog("push client started");
}

void QVChatsManager::stopGeTui() {
    pushClientToken_.reset();
}

void QVChatsManager::clean() {
    unReadMsgCount.set(0);
    unregisterClientID();
    stopGeTui();
}

void QVChatsManager::unregisterClientID() {
    const std::optional<std::string> clientID = GlobalData::sharedInstance().clientID();
    if (!clientID || !Reachability::sharedInstance().isReachable()) {
        return;
    }
    RestCall<QVTextResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/logout/"),
                    .parameters = {{"client_id", *clientID}},
                    .networkCheck = NetworkCheck::None},
    }.send();
}

}  // namespace quelto
