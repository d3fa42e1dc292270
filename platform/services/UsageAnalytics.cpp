/*
 * Holds in memory what the app reports, behind one mutex. Settings are overwritten by each call,
 * while page views and events go through add into a bounded list. The getters return copies, so
 * later calls do not change what a caller holds.
 */
#include "services/UsageAnalytics.h"

#include "foundation/AppContext.h"

namespace quelto {

UsageAnalytics& UsageAnalytics::sharedInstance() { return AppContext::current().shared<UsageAnalytics>(); }

void UsageAnalytics::startWithAppkey(std::string appKey, int reportPolicy, std::string channelId) {
    std::lock_guard lock(mutex_);
    // Starting again replaces all three settings together; before the first start, settings()
    // gives none.
    settings_ = Settings{std::move(appKey), reportPolicy, std::move(channelId)};
}

void UsageAnalytics::setCrashReportEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    crashReportEnabled_ = enabled;
}

void UsageAnalytics::setAppVersion(std::string version) {
    std::lock_guard lock(mutex_);
    appVersion_ = std::move(version);
}

void UsageAnalytics::beginLogPageView(std::string pageName) {
    add(Record{Record::Kind::PageBegin, std::move(pageName), {}});
}

void UsageAnalytics::endLogPageView(std::string pageName) {
    add(Record{Record::Kind::PageEnd, std::move(pageName), {}});
}

void UsageAnalytics::event(std::string eventId, std::map<std::string, std::string> attributes) {
    add(Record{Record::Kind::Event, std::move(eventId), std::move(attributes)});
}

std::optional<UsageAnalytics::Settings> UsageAnalytics::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

bool UsageAnalytics::crashReportEnabled() const {
    std::lock_guard lock(mutex_);
    return crashReportEnabled_;
}

std::string UsageAnalytics::appVersion() const {
    std::lock_guard lock(mutex_);
    return appVersion_;
}

std::vector<UsageAnalytics::Record> UsageAnalytics::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void UsageAnalytics::add(Record record) {
    std::lock_guard lock(mutex_);
    // Room is made before appending, so call 1001 drops the first record and the size stays 1000.
    // Dropping the front moves all the others down, a cost that grows with kKeptRecords.
    if (records_.size() == kKeptRecords) {
        records_.erase(records_.begin());
    }
    records_.push_back(std::move(record));
}

}  // namespace quelto
