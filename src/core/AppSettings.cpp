/*
 * Reads the settings file into typed members once, on construction, and judges whether the app can
 * start with them. Small readers each take one key or group from the parsed JSON and check its
 * type and range before converting it, so a missing or unusable value falls back to a default, an
 * empty text or none instead of throwing. A file that is not a JSON object leaves the defaults in
 * place and the readable mark unset. startProblem() then works from that mark and the stored
 * members, without reading the file again.
 */
#include "core/AppSettings.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// These names are constants because startProblem() quotes most of them in its messages; sharing
// them keeps the key that is read and the key the user is told about the same.
constexpr const char* kPassPhraseKey = "preferences_pass_phrase";
constexpr const char* kOAuthClientIDKey = "oauth_client_id";
constexpr const char* kOAuthClientSecretKey = "oauth_client_secret";
constexpr const char* kSampleServiceKey = "api_is_sample_service";
constexpr long long kLongestRequestTimeoutSeconds = 600;

// How long the file lets a request wait; none when it gives no time, or one that cannot be used,
// which the log names.
std::optional<std::chrono::seconds> requestTimeoutOf(const nlohmann::json& settings) {
    // A missing key returns quietly, while a present but unusable one is logged below, so a
    // mistyped setting does not pass unnoticed.
    const auto timeout = settings.find("request_timeout_seconds");
    if (timeout == settings.end()) {
        return std::nullopt;
    }
    // The type is checked first because converting a JSON text or object to a number throws. Both
    // ends count: 1 and 600 are taken, 0 and 601 refused, and so is 30.0, which JSON parsing holds
    // as a floating-point number.
    if (timeout->is_number_integer() && timeout->get<long long>() >= 1 &&
        timeout->get<long long>() <= kLongestRequestTimeoutSeconds) {
        return std::chrono::seconds(timeout->get<long long>());
    }
    debugLog("settings: \"request_timeout_seconds\" ", timeout->dump(), " not used: it must be a whole number of ",
             "seconds from 1 to ", kLongestRequestTimeoutSeconds, "; requests wait the phone's ",
             AppSettings::kPhoneRequestTimeout.count(), " s");
    return std::nullopt;
}

std::filesystem::path settingsFile() { return AppContext::current().home().root() / "settings.json"; }

// A value of another type, such as a number or null, reads as absent. An empty text is returned as
// it is, and callers that need more test for it themselves.
std::optional<std::string> text(const nlohmann::json& settings, const char* key) {
    auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// True needs a real JSON true; the text "true" or the number 1 reads as false.
bool flag(const nlohmann::json& settings, const char* key) {
    const auto found = settings.find(key);
    return found != settings.end() && found->is_boolean() && found->get<bool>();
}

// The entries whose two prefixes are both texts, in order.
std::vector<AppSettings::ImageServiceRewrite> rewrites(const nlohmann::json& settings) {
    std::vector<AppSettings::ImageServiceRewrite> found;
    const auto list = settings.find("image_service_rewrites");
    if (list == settings.end() || !list->is_array()) {
        return found;
    }
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object()) {
            continue;
        }
        const auto storage = text(entry, "storage");
        const auto service = text(entry, "service");
        // An empty storage prefix is left out because it would match the start of every address.
        // An empty service prefix is kept. Entries that fail are skipped one by one, and the rest
        // keep their order.
        if (storage && service && !storage->empty()) {
            found.push_back({*storage, *service});
        }
    }
    return found;
}

// The service keys the settings give; absent ones stay empty.
AppSettings::ServiceKeys readServiceKeys(const nlohmann::json& settings) {
    AppSettings::ServiceKeys keys;
    const auto found = settings.find("service_keys");
    if (found == settings.end() || !found->is_object()) {
        return keys;
    }
    // Pairs each JSON key with the member it fills, so one loop reads them all. A new key needs a
    // member in ServiceKeys and a row here.
    const std::pair<const char*, std::string AppSettings::ServiceKeys::*> fields[] = {
        {"crash_report_key", &AppSettings::ServiceKeys::crashReportKey},
        {"share_app_key", &AppSettings::ServiceKeys::shareAppKey},
        {"sina_redirect_url", &AppSettings::ServiceKeys::sinaRedirectURL},
        {"share_web_url", &AppSettings::ServiceKeys::shareWebURL},
        {"app_share_link", &AppSettings::ServiceKeys::appShareLink},
        {"wechat_app_id", &AppSettings::ServiceKeys::wechatAppID},
        {"wechat_app_secret", &AppSettings::ServiceKeys::wechatAppSecret},
        {"qq_app_id", &AppSettings::ServiceKeys::qqAppID},
        {"qq_app_key", &AppSettings::ServiceKeys::qqAppKey},
        {"map_key_production", &AppSettings::ServiceKeys::mapKeyProduction},
        {"map_key_test", &AppSettings::ServiceKeys::mapKeyTest},
    };
    for (const auto& [key, field] : fields) {
        keys.*field = text(*found, key).value_or("");
    }
    // The two credential sets differ in their key's ending alone: "push_app_id" with "_test" reads
    // "push_app_id_test" into pushTest.
    const std::pair<const char*, PushCredentials AppSettings::ServiceKeys::*> pushSets[] = {
        {"_production", &AppSettings::ServiceKeys::pushProduction},
        {"_test", &AppSettings::ServiceKeys::pushTest},
    };
    for (const auto& [suffix, set] : pushSets) {
        PushCredentials& credentials = keys.*set;
        // The joined key is a temporary that lives to the end of the statement, long enough for
        // the lookup that takes its c_str().
        credentials.appID = text(*found, ("push_app_id" + std::string(suffix)).c_str()).value_or("");
        credentials.appKey = text(*found, ("push_app_key" + std::string(suffix)).c_str()).value_or("");
        credentials.appSecret = text(*found, ("push_app_secret" + std::string(suffix)).c_str()).value_or("");
    }
    return keys;
}

// The broker "push_broker" names: a host, a port from 1 to 65535 and, when not empty, the CA file
// that signed its certificate. None without a host; a broker without a valid port is refused.
std::optional<PushBroker> readPushBroker(const nlohmann::json& settings) {
    const auto found = settings.find("push_broker");
    if (found == settings.end() || !found->is_object()) {
        return std::nullopt;
    }
    const std::string host = text(*found, "host").value_or("");
    // No host means push is not wanted, so this returns without a log line; a host with a bad port
    // is a mistake and is logged.
    if (host.empty()) {
        return std::nullopt;
    }
    const auto port = found->find("port");
    constexpr long long kLastPort = 65535;
    // The type is tested before the conversion, which would throw on a text, so a port written in
    // quotes is refused like a missing one.
    if (port == found->end() || !port->is_number_integer() || port->get<long long>() < 1 ||
        port->get<long long>() > kLastPort) {
        debugLog("the setting \"push_broker\" has no port from 1 to 65535; the app runs without push");
        return std::nullopt;
    }
    PushBroker broker{host, static_cast<int>(port->get<long long>()), std::nullopt};
    // An empty path leaves caFile unset, so it is not taken for a file with an empty name.
    if (const auto caFile = text(*found, "ca_file"); caFile && !caFile->empty()) {
        broker.caFile = *caFile;
    }
    return broker;
}

// Where the device stands ("device_location": {"latitude", "longitude", "city"}); none without
// a latitude and a longitude in range.
std::optional<AppSettings::DeviceLocation> readDeviceLocation(const nlohmann::json& settings) {
    const auto found = settings.find("device_location");
    if (found == settings.end() || !found->is_object()) {
        return std::nullopt;
    }
    // The limit holds for both signs and includes the end itself: with 90, a latitude of 90 or -90
    // is taken and -90.5 refused. Whole numbers are accepted as well as fractions.
    const auto number = [&](const char* key, double limit) -> std::optional<double> {
        const auto value = found->find(key);
        if (value == found->end() || !value->is_number() || std::abs(value->get<double>()) > limit) {
            return std::nullopt;
        }
        return value->get<double>();
    };
    const std::optional<double> latitude = number("latitude", 90);
    const std::optional<double> longitude = number("longitude", 180);
    // Tests whether the values are there, not what they are, so latitude 0 or longitude 0 stays a
    // valid place. The city is optional and does not decide.
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    return AppSettings::DeviceLocation{*latitude, *longitude, text(*found, "city")};
}

}  // namespace

AppSettings::AppSettings() { read(settingsFile()); }

AppSettings::AppSettings(const std::filesystem::path& file) { read(file); }

// The instance belongs to the current app context, so its file is the one under that context's
// home.
AppSettings& AppSettings::sharedInstance() { return AppContext::current().shared<AppSettings>(); }

// Checks from the outside in and reports the first problem: the file, then the pass phrase, then
// the OAuth client. The later messages can therefore say that the file lacks a setting, since it
// is known to have been read. The texts name settings, paths and the API address but none of the
// secret values.
std::optional<std::string> AppSettings::startProblem() const {
    const std::string setting = std::string("the setting \"") + kPassPhraseKey + "\"";
    if (!readable_) {
        return file_.string() + " is missing or not a JSON object; it must give " + setting +
               " (scripts/run writes one with a random phrase on first run)";
    }
    if (preferencesPassPhrase.empty()) {
        return file_.string() + " lacks " + setting +
               ", or it is empty; give it a long random text, such as `openssl rand -hex 32`";
    }
    // The sample service needs no client, so this check is skipped for it. Otherwise one empty
    // half of the pair is enough to stop the start.
    if (!apiIsSampleService && (oauthClientID.empty() || oauthClientSecret.empty())) {
        return file_.string() + " lacks the settings \"" + kOAuthClientIDKey + "\" and \"" +
               kOAuthClientSecretKey + "\", or one is empty; the service at " + apiBaseURL +
               " signs in only with the OAuth client it gave out: give its id and secret there, or "
               "run"
               " scripts/run --api " +
               apiBaseURL + " --client-id <id> --client-secret <secret>";
    }
    return std::nullopt;
}

void AppSettings::read(const std::filesystem::path& file) {
    // Kept before reading, so that startProblem() can name the file even when it could not be
    // read.
    file_ = file;
    const std::optional<std::string> contents = FileManager::readFile(file);
    // A file that cannot be read becomes a JSON null, which the object test below turns away
    // together with arrays and plain values.
    const nlohmann::json settings =
        contents ? parseJsonText(*contents) : nlohmann::json();
    if (!settings.is_object()) {
        debugLog("settings file missing or unreadable: ", file.string());
        return;
    }
    readable_ = true;
    if (auto url = text(settings, "api_base_url"); url && !url->empty()) {
        while (url->ends_with('/')) {
            url->pop_back();
        }
        apiBaseURL = *url;
    }
    if (auto caFile = text(settings, "extra_ca_file"); caFile && !caFile->empty()) {
        extraCAFile = *caFile;
    }
    // An empty phrase is stored as it is; startProblem() treats it like a missing one.
    if (auto passPhrase = text(settings, kPassPhraseKey)) {
        preferencesPassPhrase = *passPhrase;
    }
    apiIsSampleService = flag(settings, kSampleServiceKey);
    oauthClientID = text(settings, kOAuthClientIDKey).value_or("");
    oauthClientSecret = text(settings, kOAuthClientSecretKey).value_or("");
    imageServiceRewrites = rewrites(settings);
    serviceKeys = readServiceKeys(settings);
    pushBroker = readPushBroker(settings);
    deviceLocation = readDeviceLocation(settings);
    // The reader returns none for both a missing and a refused value, and both end at the phone's
    // default here.
    requestTimeout = requestTimeoutOf(settings).value_or(kPhoneRequestTimeout);
    // JSON numbers that are not negative may be held unsigned. One above INT64_MAX would turn
    // negative in the conversion, so it is left out and the account stays none; negative numbers
    // fit and need no such check.
    if (const auto account = settings.find("push_system_account_id");
        account != settings.end() && account->is_number_integer() &&
        (!account->is_number_unsigned() || account->get<std::uint64_t>() <= INT64_MAX)) {
        pushSystemAccountID = account->get<std::int64_t>();
    }
}

}  // namespace quelto
