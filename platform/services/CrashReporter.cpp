/*
 * Collects the context's log lines in a bounded list and appends them to a file. The constructor
 * registers log as the sink and the destructor takes it out again, as the sink holds a plain
 * pointer to this object. One mutex guards the started flag, the list and the file writes.
 */
#include "services/CrashReporter.h"

#include <algorithm>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"

namespace quelto {

CrashReporter::CrashReporter() {
    AppContext& context = AppContext::current();
    file_.open(context.home().logs() / "quelto.log", std::ios::app);
    context.setLogSink([this](std::string_view line) { log(line); });
}

CrashReporter::~CrashReporter() {
    // The context may already be gone here.
    if (AppContext* context = AppContext::currentOrNull()) {
        context->setLogSink(nullptr);
    }
}

CrashReporter& CrashReporter::sharedInstance() { return AppContext::current().shared<CrashReporter>(); }

void CrashReporter::start(const std::string& key) {
    std::lock_guard lock(mutex_);
    // An empty key also turns a started reporter back to not started.
    started_ = !key.empty();
}

bool CrashReporter::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void CrashReporter::log(std::string_view line) {
    std::lock_guard lock(mutex_);
    recent_.emplace_back(line);
    if (recent_.size() > kRecentLines) {
        recent_.pop_front();
    }
    if (file_) {
        file_ << line << '\n';
        file_.flush();
    }
}

std::vector<std::string> CrashReporter::recentLines() const {
    std::lock_guard lock(mutex_);
    return {recent_.begin(), recent_.end()};
}

bool CrashReporter::containsLine(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(recent_.begin(), recent_.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    });
}

}  // namespace quelto
