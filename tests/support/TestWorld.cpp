#include "support/TestWorld.h"

#include "foundation/LocalizedStringTable.h"

#include "services/CrashReporter.h"

namespace quelto::testing {

TestWorld::TestWorld()
    : clock_(std::make_shared<ManualClock>()),
      context_(std::make_unique<AppContext>(clock_, home_.path())) {
    CrashReporter::sharedInstance();
    // Tests assert on string keys, not on their translations.
    LocalizedStringTable::current().setShowsKeys(true);
}

TestWorld::~TestWorld() { context_.reset(); }

bool TestWorld::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return loop().runUntil(done, timeout);
}

bool TestWorld::logContains(std::string_view fragment) const {
    return CrashReporter::sharedInstance().containsLine(fragment);
}

}  // namespace quelto::testing
