#include <gtest/gtest.h>

#include <fstream>

#include "core/AppSettings.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using AppSettingsTest = testing::WorldTest;

TEST_F(AppSettingsTest, WithoutAFileTheSampleSettingsApply) {
    AppSettings& settings = AppSettings::sharedInstance();
    EXPECT_EQ(settings.apiBaseURL, "https://production.quelto.com:8443");
    EXPECT_EQ(settings.preferencesPassPhrase.size(), 27u);
    EXPECT_EQ(settings.extraCAFile, std::nullopt);
}

TEST_F(AppSettingsTest, TheHomeSettingsFileReplacesWhatItNames) {
    std::ofstream(world.homeRoot() / "settings.json")
        << R"({"api_base_url": "http://127.0.0.1:8080/", "extra_ca_file": "/etc/ca.pem"})";
    AppSettings& settings = AppSettings::sharedInstance();
    EXPECT_EQ(settings.apiBaseURL, "http://127.0.0.1:8080");
    EXPECT_EQ(settings.extraCAFile, std::filesystem::path("/etc/ca.pem"));
    EXPECT_TRUE(settings.preferencesPassPhrase.empty());
}

}  // namespace
}  // namespace quelto
