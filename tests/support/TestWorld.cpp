#include "support/TestWorld.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/LocalizedStringTable.h"
#include "services/CrashReporter.h"

namespace quelto::testing {

namespace {

// The sample settings with a pass phrase, as the run command writes them on first run, and an
// OAuth client, as a service gives one.
void writeSettings(const std::filesystem::path& home) {
    nlohmann::json settings =
        parseJsonText(FileManager::readFile(Bundle::resourcePath() / "settings.sample.json").value_or(""));
    settings["preferences_pass_phrase"] = TestWorld::kPassPhrase;
    settings["oauth_client_id"] = TestWorld::kClientID;
    settings["oauth_client_secret"] = TestWorld::kClientSecret;
    FileManager::writeAtomically(home / "settings.json", jsonText(settings, 2));
}

}  // namespace

TestWorld::TestWorld()
    : clock_(std::make_shared<ManualClock>()),
      context_(std::make_unique<AppContext>(clock_, home_.path())) {
    writeSettings(home_.path());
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

std::size_t TestWorld::logLines(std::string_view fragment) const {
    const std::vector<std::string> lines = CrashReporter::sharedInstance().recentLines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
}

}  // namespace quelto::testing
