#pragma once
// The HTTP client's shared reachability monitor.
//
// Statuses are delivered on the main thread: to the status-change handler and to the
// `reachable` property, which is set with every delivered status. startMonitoring always
// delivers a first status soon after it is called, then one at every change. On Linux the
// status comes from the machine's network interfaces, read again every few seconds on the
// clock; tests fix it with setStatus instead.

#include <functional>
#include <memory>

#include "foundation/Observable.h"

namespace quelto {

class Reachability {
public:
    enum class Status {
        Unknown = -1,
        NotReachable = 0,
        ReachableViaWWAN = 1,
        ReachableViaWiFi = 2
    };
    using StatusHandler = std::function<void(Status)>;

    Reachability();
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    static Reachability& sharedInstance();

    void setStatusChangeHandler(StatusHandler handler);
    void startMonitoring();
    void stopMonitoring();

    // Unknown until the first status has been delivered.
    Status status() const;
    bool isReachable() const;
    Observable<bool>& reachable();

    // Fixes the status from now on instead of reading the interfaces, and delivers it: at once
    // on the main thread, else posted there.
    void setStatus(Status status);

    // What the machine's interfaces say now.
    static Status statusOfInterfaces();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quelto
