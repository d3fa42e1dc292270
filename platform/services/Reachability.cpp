/*
 * Works out from the machine's network interfaces whether a network can be reached, and reports
 * changes on the main thread. Starting posts a task that delivers a first status and sets up a
 * repeating timer; each tick delivers again only when the source differs from the last delivered
 * status. Posted tasks and the timer hold the shared state weakly, so they do nothing once the
 * monitor is gone. A mutex guards the handler and the fixed status, while the current status is
 * atomic and can be read without it.
 */
#include "services/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Timer.h"

namespace quelto {

namespace {

constexpr Duration kPollInterval = std::chrono::seconds(2);

bool isCellular(std::string_view name) {
    return name.starts_with("wwan") || name.starts_with("ppp");
}

// Any IPv4 address counts, but an IPv6 one must reach beyond link-local: hosts give themselves
// those without a router, so they say nothing about a network.
bool hasRoutableAddress(const ifaddrs& entry) {
    // getifaddrs may list an interface with a null address, so that test comes before the family
    // is read.
    if (!entry.ifa_addr || !(entry.ifa_flags & IFF_UP) || !(entry.ifa_flags & IFF_RUNNING) ||
        (entry.ifa_flags & IFF_LOOPBACK)) {
        return false;
    }
    if (entry.ifa_addr->sa_family == AF_INET) {
        return true;
    }
    if (entry.ifa_addr->sa_family == AF_INET6) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(entry.ifa_addr);
        return !IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr);
    }
    return false;
}

}  // namespace

struct Reachability::State {
    // Main thread: sets the status and tells the handler and the observers.
    void deliver(Status status) {
        // Stored before the handler runs, so a handler that asks for status() already sees the new
        // one.
        current.store(status);
        StatusHandler handler;
        {
            // The handler is copied under the lock and called outside it; the mutex is not
            // recursive, so a handler that sets another handler or a status would otherwise
            // deadlock.
            std::lock_guard lock(mutex);
            handler = this->handler;
        }
        if (handler) {
            handler(status);
        }
        reachable.set(status == Status::ReachableViaWWAN || status == Status::ReachableViaWiFi);
    }

    Status source() const {
        std::lock_guard lock(mutex);
        // A fixed status wins over the interfaces, so after setStatus(ReachableViaWiFi) has been
        // delivered, later ticks find no difference and stay quiet.
        return fixed.value_or(statusOfInterfaces());
    }

    // Main thread: the first delivery, then a poll for changes.
    void begin(const std::weak_ptr<State>& self) {
        deliver(source());
        // The state owns the timer, so a strong capture here would form a cycle that keeps both
        // alive.
        poll = Timer::scheduled(kPollInterval, true, [self] {
            if (auto state = self.lock()) {
                if (Status now = state->source(); now != state->current.load()) {
                    state->deliver(now);
                }
            }
        });
    }

    mutable std::mutex mutex;
    StatusHandler handler;
    std::optional<Status> fixed;
    std::atomic<Status> current{Status::Unknown};
    Observable<bool> reachable{false};
    std::unique_ptr<Timer> poll;  // main thread only
};

Reachability::Reachability() : state_(std::make_shared<State>()) {}

Reachability::~Reachability() = default;

Reachability& Reachability::sharedInstance() {
    return AppContext::current().shared<Reachability>();
}

void Reachability::setStatusChangeHandler(StatusHandler handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

void Reachability::startMonitoring() {
    DispatchQueue::main().async([weak = std::weak_ptr<State>(state_)] {
        if (auto state = weak.lock()) {
            state->begin(weak);
        }
    });
}

void Reachability::stopMonitoring() {
    DispatchQueue::main().async([weak = std::weak_ptr<State>(state_)] {
        if (auto state = weak.lock()) {
            state->poll.reset();
        }
    });
}

Reachability::Status Reachability::status() const {
    return state_->current.load();
}

bool Reachability::isReachable() const {
    const Status status = state_->current.load();
    return status == Status::ReachableViaWWAN || status == Status::ReachableViaWiFi;
}

Observable<bool>& Reachability::reachable() {
    return state_->reachable;
}

void Reachability::setStatus(Status status) {
    {
        std::lock_guard lock(state_->mutex);
        state_->fixed = status;
    }
    // The lock is released by now, as it must be: deliver takes the same mutex.
    DispatchQueue& main = DispatchQueue::main();
    if (main.isCurrent()) {
        state_->deliver(status);
        return;
    }
    main.async([weak = std::weak_ptr<State>(state_), status] {
        if (auto state = weak.lock()) {
            state->deliver(status);
        }
    });
}

Reachability::Status Reachability::statusOfInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return Status::NotReachable;
    }
    bool local = false;
    bool cellular = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // The list has one entry per address, so an interface may come up several times; it then
        // sets the same flag again.
        if (hasRoutableAddress(*entry)) {
            (isCellular(entry->ifa_name) ? cellular : local) = true;
        }
    }
    freeifaddrs(list);
    // A non-cellular interface outranks a cellular one: eth0 and wwan0 both up give
    // ReachableViaWiFi, which also stands for wired links.
    if (local) {
        return Status::ReachableViaWiFi;
    }
    return cellular ? Status::ReachableViaWWAN : Status::NotReachable;
}

}  // namespace quelto
