#pragma once
// Stand-in for the usage-analytics service: start with an application key, page timing by
// page name, named events with text attributes. Nothing leaves the device here; the service
// records the newest calls it was given, in order, so the app's calls can be checked. One per
// application context; safe from any thread.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quelto {

class UsageAnalytics {
public:
    struct Settings {
        std::string appKey;
        int reportPolicy = 0;
        std::string channelId;
    };

    // One call as the service received it.
    struct Record {
        enum class Kind { PageBegin, PageEnd, Event };
        Kind kind;
        std::string name;  // the page's name or the event's identifier
        std::map<std::string, std::string> attributes;
        friend bool operator==(const Record&, const Record&) = default;
    };

    // How many of the newest records are kept.
    static constexpr std::size_t kKeptRecords = 1000;

    UsageAnalytics() = default;

    static UsageAnalytics& sharedInstance();

    void startWithAppkey(std::string appKey, int reportPolicy, std::string channelId);
    void setCrashReportEnabled(bool enabled);
    void setAppVersion(std::string version);

    void beginLogPageView(std::string pageName);
    void endLogPageView(std::string pageName);
    void event(std::string eventId, std::map<std::string, std::string> attributes = {});

    // What the service was given, oldest first.
    std::optional<Settings> settings() const;
    bool crashReportEnabled() const;
    std::string appVersion() const;
    std::vector<Record> records() const;

private:
    void add(Record record);

    mutable std::mutex mutex_;
    std::optional<Settings> settings_;
    bool crashReportEnabled_ = false;
    std::string appVersion_;
    std::vector<Record> records_;
};

}  // namespace quelto
