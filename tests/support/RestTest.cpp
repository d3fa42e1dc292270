/*
 * Points the current world's API base URL at the fixture's fake server and marks the network
 * reachable before a test runs.
 */
#include "support/RestTest.h"

#include "core/AppSettings.h"
#include "services/Reachability.h"

namespace quelto::testing {

void useApiServer(const FakeServer& server) {
    AppSettings::sharedInstance().apiBaseURL = server.baseURL();
}

RestTest::RestTest() {
    useApiServer(server);
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
}

}  // namespace quelto::testing
