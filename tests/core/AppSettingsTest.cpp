/*
 * Checks how settings are read from JSON and what is derived from them: the base URL, push
 * credentials and broker, the request timeout and the problem that keeps the app from starting.
 * Some tests go through the shared instance, which takes up settings.json in the test's home
 * folder. The table-driven ones write a small file for each case and build an AppSettings from its
 * path, so every case is parsed afresh.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/AppSettings.h"
#include "core/NetWorkCore.h"
#include "foundation/Bundle.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using AppSettingsTest = testing::WorldTest;

TEST_F(AppSettingsTest, TheTestWorldHasTheSampleSettingsWithAPassPhrase) {
    AppSettings& settings = AppSettings::sharedInstance();
    EXPECT_EQ(settings.apiBaseURL, "https://production.quelto.com:8443");
    EXPECT_EQ(settings.preferencesPassPhrase, testing::TestWorld::kPassPhrase);
    EXPECT_EQ(settings.oauthClientSecret, testing::TestWorld::kClientSecret);
    EXPECT_FALSE(settings.apiIsSampleService);
    EXPECT_EQ(settings.extraCAFile, std::nullopt);
    EXPECT_EQ(settings.imageServiceRewrites.size(), 6u);
    EXPECT_EQ(settings.startProblem(), std::nullopt);
}

TEST_F(AppSettingsTest, TheHomeSettingsFileReplacesWhatItNames) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the settings are asked for.
    std::ofstream(world.homeRoot() / "settings.json")
        << R"({"api_base_url": "http://127.0.0.1:8080/", "extra_ca_file": "/etc/ca.pem"})";
    AppSettings& settings = AppSettings::sharedInstance();
    // The slash that ends the URL in the file is dropped on reading.
    EXPECT_EQ(settings.apiBaseURL, "http://127.0.0.1:8080");
    EXPECT_EQ(settings.extraCAFile, std::filesystem::path("/etc/ca.pem"));
    // The usual test settings have a pass phrase; a home file that leaves it out gives an empty
    // one.
    EXPECT_TRUE(settings.preferencesPassPhrase.empty());
}

// The production API takes the production push credentials; any other takes the test set.
TEST_F(AppSettingsTest, ThePushCredentialsFollowTheAPI) {
    // A copy, so that changing the URL below leaves the shared instance alone. The second answer
    // differs without a file being read again, so the credentials are chosen from apiBaseURL at
    // the time of the call.
    AppSettings settings = AppSettings::sharedInstance();
    EXPECT_EQ(settings.pushCredentials().appID, "QueltoPushProduction01");
    settings.apiBaseURL = "https://test.quelto.com:8443";
    EXPECT_EQ(settings.pushCredentials().appID, "QueltoPushTest00000001");
    EXPECT_EQ(settings.pushCredentials().appSecret.size(), 22u);
}

// A broker needs a host and a port in range; its CA file is optional (the system's CAs then).
TEST_F(AppSettingsTest, ThePushBrokerIsTakenOnlyWithAHostAndAPortInRange) {
    EXPECT_EQ(AppSettings::sharedInstance().pushBroker, std::nullopt);
    struct Case {
        const char* broker;
        std::optional<PushBroker> expected;
    };
    // Port 65535 is the highest taken, and 0 and 65536 lie just outside the range. A port in
    // quotes is refused although its digits are in range, and so is a broker given as one text
    // instead of an object. An empty ca_file leaves caFile at its default.
    const Case cases[] = {
        {R"({"host": "127.0.0.1", "port": 8883, "ca_file": "/tmp/ca.pem"})",
         PushBroker{"127.0.0.1", 8883, std::filesystem::path("/tmp/ca.pem")}},
        {R"({"host": "push.quelto.com", "port": 65535, "ca_file": ""})", PushBroker{"push.quelto.com", 65535, {}}},
        {R"({"host": "", "port": 8883})", std::nullopt},
        {R"({"host": "127.0.0.1", "port": 0})", std::nullopt},
        {R"({"host": "127.0.0.1", "port": 65536})", std::nullopt},
        {R"({"host": "127.0.0.1", "port": "8883"})", std::nullopt},
        {R"("127.0.0.1:8883")", std::nullopt},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.broker);
        const auto file = world.homeRoot() / "broker.json";
        // The case's text goes in raw, without added quotes, so it can be an object or a plain
        // JSON text. Opening the stream truncates what the case before wrote.
        std::ofstream(file) << R"({"push_broker": )" << tried.broker << "}";
        const std::optional<PushBroker> broker = AppSettings(file).pushBroker;
        // Leaving the test on a mismatch protects the block below, which would otherwise
        // dereference an empty expected value.
        ASSERT_EQ(broker.has_value(), tried.expected.has_value());
        if (broker) {
            EXPECT_EQ(broker->host, tried.expected->host);
            EXPECT_EQ(broker->port, tried.expected->port);
            EXPECT_EQ(broker->caFile, tried.expected->caFile);
        }
    }
}

// Requests wait a phone's 15 s for their answer unless the settings give from 1 to 600 s; every
// preset takes it. A time given that cannot be used is named in the log.
TEST_F(AppSettingsTest, TheRequestTimeoutIsAPhonesUnlessASettingInRangeGivesAnother) {
    struct Case {
        const char* timeout;
        std::chrono::seconds expected;
    };
    // Both ends of the range count, 1 and 600, while their neighbours 0 and 601 fall back to 15 s.
    // A fraction, a number in quotes and null fall back too, since a whole JSON number is wanted.
    const Case cases[] = {
        {"120", std::chrono::seconds(120)}, {"1", std::chrono::seconds(1)},  {"600", std::chrono::seconds(600)},
        {"0", std::chrono::seconds(15)},    {"601", std::chrono::seconds(15)}, {"-5", std::chrono::seconds(15)},
        {"2.5", std::chrono::seconds(15)},  {"\"120\"", std::chrono::seconds(15)}, {"null", std::chrono::seconds(15)},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.timeout);
        const auto file = world.homeRoot() / "timeout.json";
        std::ofstream(file) << R"({"request_timeout_seconds": )" << tried.timeout << "}";
        EXPECT_EQ(AppSettings(file).requestTimeout, tried.expected);
        // One that is not used says so in the log.
        const bool used = tried.expected != AppSettings::kPhoneRequestTimeout;
        // The value is searched for as it stands in the JSON, quotes included, so a message logged
        // by an earlier case cannot satisfy this one: 120 must leave no message, "120" in quotes
        // must leave one. Taking a changed timeout as the sign of use works because no case asks
        // for 15 s itself.
        EXPECT_EQ(world.logContains("\"request_timeout_seconds\" " + std::string(tried.timeout) + " not used"), !used);
    }
    std::ofstream(world.homeRoot() / "settings.json") << R"({"request_timeout_seconds": 120})";
    // 120 s differs from the default, so a preset that passed over the setting would show up here.
    for (HTTPClient client : {NetWorkCore::generateNetWorkHandle(), NetWorkCore::generateNetWorkHandleWithJSonContent(),
                              NetWorkCore::generateNetWorkHandleWithToken()}) {
        EXPECT_EQ(client.timeout(), std::chrono::seconds(120));
    }
}

// The app refuses to start unless its settings give a pass phrase, and an OAuth client for any
// service but the sample service; the message names the file and the settings.
TEST_F(AppSettingsTest, SettingsTheAppCannotStartWithAreAProblemNamingFileAndSettings) {
    struct Case {
        const char* what;
        std::optional<std::string> contents;  // none: no file
        const char* named;                    // the setting the problem names; null: no problem
    };
    // These are object members without braces, which the cases join as needed: "{" + phrase + ", "
    // + client + "}" makes a file with both.
    const std::string phrase = R"("preferences_pass_phrase": "5dba5a37846ab8e6")";
    const std::string client = R"("oauth_client_id": "c1", "oauth_client_secret": "s1")";
    const char* const passPhrase = "\"preferences_pass_phrase\"";
    const char* const clientID = "\"oauth_client_id\"";
    const char* const clientSecret = "\"oauth_client_secret\"";
    // Empty texts and values of the wrong type count as not given. The sample service flag has to
    // be a JSON boolean: the text "true" leaves the OAuth client required. With an id but no
    // secret, it is the secret that must be named.
    const Case cases[] = {
        {"no file", std::nullopt, passPhrase},
        {"not JSON", R"({"preferences_pass_phrase": "a)", passPhrase},
        {"not an object", R"(["preferences_pass_phrase"])", passPhrase},
        {"no pass phrase", "{" + client + "}", passPhrase},
        {"empty pass phrase", R"({"preferences_pass_phrase": "", )" + client + "}", passPhrase},
        {"pass phrase not a text", R"({"preferences_pass_phrase": 12345, )" + client + "}", passPhrase},
        {"no client", "{" + phrase + "}", clientID},
        {"no client secret", "{" + phrase + R"(, "oauth_client_id": "c1"})", clientSecret},
        {"empty client id", "{" + phrase + R"(, "oauth_client_id": "", "oauth_client_secret": "s1"})",
         clientID},
        {"sample service named by a text",
         "{" + phrase + R"(, "api_is_sample_service": "true"})", clientID},
        {"a pass phrase and a client", "{" + phrase + ", " + client + "}", nullptr},
        {"the sample service needs no client", "{" + phrase + R"(, "api_is_sample_service": true})",
         nullptr},
    };
    const std::filesystem::path file = world.homeRoot() / "case.json";
    for (const Case& c : cases) {
        // Without this the cases would see each other's files, and one with no contents would read
        // the last one written. Removing a file that is not there is no error, which the first
        // round relies on.
        std::filesystem::remove(file);
        if (c.contents) {
            std::ofstream(file) << *c.contents;
        }
        const std::optional<std::string> problem = AppSettings(file).startProblem();
        // Stops before the searches below when a problem turns up for a case that expects none,
        // since c.named is null there and find needs a real text.
        ASSERT_EQ(problem.has_value(), c.named != nullptr) << c.what << ": " << problem.value_or("");
        if (problem) {
            EXPECT_NE(problem->find(file.string()), std::string::npos) << *problem;
            EXPECT_NE(problem->find(c.named), std::string::npos) << c.what << ": " << *problem;
        }
    }
    // The sample is only a template: the run command fills in a random phrase.
    EXPECT_TRUE(AppSettings(Bundle::resourcePath() / "settings.sample.json").startProblem());
}

}  // namespace
}  // namespace quelto
