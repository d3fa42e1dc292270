#pragma once
// A fresh world for one test: a temporary home folder, a manual clock, an application context
// whose main loop runs on the test's thread, and the crash reporter keeping the log lines.
// The string table shows keys, so tests assert on keys. The home holds the sample settings with
// a test pass phrase and a test OAuth client.

#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "support/TempDir.h"

namespace quelto::testing {

class TestWorld {
public:
    static constexpr const char* kPassPhrase = "TESTWORLDPREFERENCESPHRASE";
    static constexpr const char* kClientID = "test-world-client";
    static constexpr const char* kClientSecret = "TESTWORLDCLIENTSECRET";

    TestWorld();
    ~TestWorld();

    AppContext& context() { return *context_; }
    ManualClock& clock() { return *clock_; }
    RunLoop& loop() { return context_->mainRunLoop(); }
    const std::filesystem::path& homeRoot() const { return home_.path(); }

    // How long a wait for what a step shows may take before the test fails: a bound for a hung
    // test, not a guess at how long the step takes. A busy machine runs these programs many
    // times slower than an idle one, and a wait ends as soon as what it waits for holds.
    static constexpr std::chrono::seconds kPatience{120};

    // Turns the main loop until `done` holds, for at most `timeout` of real time.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);
    bool logContains(std::string_view fragment) const;
    // How many of the log's recent lines hold `fragment`.
    std::size_t logLines(std::string_view fragment) const;

private:
    TempDir home_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<AppContext> context_;
};

// Base for tests that need a world.
class WorldTest : public ::testing::Test {
protected:
    TestWorld world;
};

}  // namespace quelto::testing
