#pragma once
// Stand-in for the crash-report service: it starts with a key and keeps the app's log lines,
// in memory (the recent ones, for tests and crash reports) and in Library/Logs/quelto.log.

#include <cstddef>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

class CrashReporter {
public:
    // Becomes the log sink of the current context.
    CrashReporter();
    ~CrashReporter();

    static CrashReporter& sharedInstance();

    // The service key is a setting; it is never logged.
    void start(const std::string& key);
    bool isStarted() const;

    void log(std::string_view line);
    std::vector<std::string> recentLines() const;
    bool containsLine(std::string_view fragment) const;

private:
    static constexpr std::size_t kRecentLines = 2000;

    mutable std::mutex mutex_;
    bool started_ = false;
    std::deque<std::string> recent_;
    std::ofstream file_;
};

}  // namespace quelto
