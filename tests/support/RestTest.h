#pragma once
// Base for tests of REST requests: a fresh world whose API base URL is a fake server's and
// whose network is reachable.

#include "support/FakeServer.h"
#include "support/TestWorld.h"

namespace quelto::testing {

// Points the API base URL of the current world to `server`.
void useApiServer(const FakeServer& server);

class RestTest : public WorldTest {
protected:
    RestTest();

    FakeServer server;
};

}  // namespace quelto::testing
