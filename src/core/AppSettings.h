#pragma once
// The app's settings: deployment values read once at start, not written in the code. The file
// is <home>/settings.json (scripts/run makes it from resources/settings.sample.json with a fresh
// random pass phrase on first run). Secrets here (the preference cipher's pass phrase, service
// keys) are never logged.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/PushBroker.h"
#include "services/PushClient.h"

namespace quelto {

class AppSettings {
public:
    // Reads the current context's settings file.
    AppSettings();
    // Reads `file`; keys it lacks keep their defaults.
    explicit AppSettings(const std::filesystem::path& file);

    static AppSettings& sharedInstance();

    // Why the app must not start with these settings, naming the file and the settings: the
    // file is missing or not a JSON object, it gives no pass phrase (the sign-in state would be
    // enciphered under a key anyone can derive), or it gives no OAuth client for a service other
    // than the sample service (no sign-in could succeed). None when they will do.
    std::optional<std::string> startProblem() const;

    // The REST API's base URL, without a trailing "/".
    std::string apiBaseURL = "https://production.quelto.com:8443";
    // Whether the API base URL is the production service's ("https://production.").
    bool isProductionAPI() const { return apiBaseURL.find("https://production.") != std::string::npos; }
    // Whether the API is the local sample service ("api_is_sample_service", which scripts/run
    // sets): it takes any OAuth client, so none is needed.
    bool apiIsSampleService = false;
    // A CA bundle trusted besides the system's, for a private server.
    std::optional<std::filesystem::path> extraCAFile;
    // How long a REST request may wait for its answer ("request_timeout_seconds", 1 to 600): a
    // phone's 15 s unless a setting gives a machine that runs many programs at once more time.
    static constexpr std::chrono::seconds kPhoneRequestTimeout{15};
    std::chrono::seconds requestTimeout = kPhoneRequestTimeout;
    std::string preferencesPassPhrase;
    // The app's OAuth2 client, sent with the token requests ("oauth_client_id",
    // "oauth_client_secret"); the service gives it. The secret is never logged.
    std::string oauthClientID;
    std::string oauthClientSecret;

    // The image service's prefixes for the storage's addresses, tried in order (settings key
    // "image_service_rewrites": a list of {"storage": ..., "service": ...}).
    struct ImageServiceRewrite {
        std::string storagePrefix;
        std::string servicePrefix;
    };
    std::vector<ImageServiceRewrite> imageServiceRewrites;

    // Keys of the outside services the app starts (settings key "service_keys"). Never logged.
    struct ServiceKeys {
        std::string crashReportKey;      // "crash_report_key"
        std::string shareAppKey;         // "share_app_key": analytics and social sharing
        std::string sinaRedirectURL;     // "sina_redirect_url"
        std::string shareWebURL;         // "share_web_url": given with WeChat and QQ
        std::string appShareLink;        // "app_share_link": the web address shared for the app
        std::string wechatAppID;         // "wechat_app_id"
        std::string wechatAppSecret;     // "wechat_app_secret"
        std::string qqAppID;             // "qq_app_id"
        std::string qqAppKey;            // "qq_app_key"
        std::string mapKeyProduction;    // "map_key_production"
        std::string mapKeyTest;          // "map_key_test"
        // The push service's two sets of app credentials.
        PushCredentials pushProduction;  // "push_app_id_production", "push_app_key_production",
                                         // "push_app_secret_production"
        PushCredentials pushTest;        // the same with "_test"
    };
    ServiceKeys serviceKeys;
    // The push service's MQTT broker ("push_broker": {"host", "port", "ca_file"}); none when it is
    // missing or names no host, and then the app runs without push.
    std::optional<PushBroker> pushBroker;
    // The service's own account ("push_system_account_id"), besides no sender at all, whose
    // chat messages may carry in-app events; none: only messages without a sender may.
    std::optional<std::int64_t> pushSystemAccountID;
    // The production set for the production API, the test set otherwise.
    const PushCredentials& pushCredentials() const {
        return isProductionAPI() ? serviceKeys.pushProduction : serviceKeys.pushTest;
    }

    // Where the device stands and the city there, for the location stand-in of a device without
    // satellites ("device_location": {"latitude", "longitude", "city"}); none: no fix is had.
    struct DeviceLocation {
        double latitude = 0;
        double longitude = 0;
        std::optional<std::string> city;
    };
    std::optional<DeviceLocation> deviceLocation;

private:
    void read(const std::filesystem::path& file);

    std::filesystem::path file_;
    bool readable_ = false;
};

}  // namespace quelto
