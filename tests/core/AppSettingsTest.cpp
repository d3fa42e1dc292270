#include <gtest/gtest.h>

#include <fstream>

#include "core/AppSettings.h"
#include "foundation/Bundle.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using AppSettingsTest = testing::WorldTest;

TEST_F(AppSettingsTest, TheTestWorldHasTheSampleSettingsWithAPassPhrase) {
    AppSettings& settings = AppSettings::sharedInstance();
    EXPECT_EQ(settings.apiBaseURL, "https://production.quelto.com:8443");
    EXPECT_EQ(settings.preferencesPassPhrase, testing::TestWorld::kPassPhrase);
    EXPECT_EQ(settings.extraCAFile, std::nullopt);
    EXPECT_EQ(settings.imageServiceRewrites.size(), 6u);
    EXPECT_EQ(settings.startProblem(), std::nullopt);
}

TEST_F(AppSettingsTest, TheHomeSettingsFileReplacesWhatItNames) {
    std::ofstream(world.homeRoot() / "settings.json")
        << R"({"api_base_url": "http://127.0.0.1:8080/", "extra_ca_file": "/etc/ca.pem"})";
    AppSettings& settings = AppSettings::sharedInstance();
    EXPECT_EQ(settings.apiBaseURL, "http://127.0.0.1:8080");
    EXPECT_EQ(settings.extraCAFile, std::filesystem::path("/etc/ca.pem"));
    EXPECT_TRUE(settings.preferencesPassPhrase.empty());
}

// The app refuses to start unless its settings give a pass phrase; the message names the file
// and the setting.
TEST_F(AppSettingsTest, SettingsWithoutAPassPhraseAreAProblemNamingFileAndSetting) {
    struct Case {
        const char* what;
        const char* contents;  // null: no file
        bool problem;
    } cases[] = {
        {"no file", nullptr, true},
        {"not JSON", R"({"preferences_pass_phrase": "a)", true},
        {"not an object", R"(["preferences_pass_phrase"])", true},
        {"no pass phrase", R"({"api_base_url": "https://h"})", true},
        {"empty pass phrase", R"({"preferences_pass_phrase": ""})", true},
        {"pass phrase not a text", R"({"preferences_pass_phrase": 12345})", true},
        {"a pass phrase", R"({"preferences_pass_phrase": "5dba5a37846ab8e6"})", false},
    };
    const std::filesystem::path file = world.homeRoot() / "case.json";
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (c.contents) {
            std::ofstream(file) << c.contents;
        }
        const std::optional<std::string> problem = AppSettings(file).startProblem();
        ASSERT_EQ(problem.has_value(), c.problem) << c.what;
        if (problem) {
            EXPECT_NE(problem->find(file.string()), std::string::npos) << *problem;
            EXPECT_NE(problem->find("\"preferences_pass_phrase\""), std::string::npos) << *problem;
        }
    }
    // The sample is only a template: the run command fills in a random phrase.
    EXPECT_TRUE(AppSettings(Bundle::resourcePath() / "settings.sample.json").startProblem());
}

}  // namespace
}  // namespace quelto
