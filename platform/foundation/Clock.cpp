/*
 * Keeps pending wakes in a sorted schedule that both clocks share in form, each guarding its own
 * with a mutex. SystemClock runs them on a thread started by the first wakeAt; ManualClock runs
 * them inside advance. Both release the mutex before calling a wake, so a wake may ask for another
 * or cancel one.
 */
#include "foundation/Clock.h"

#include "foundation/RunLoop.h"

namespace quelto {

WakeId WakeSchedule::add(MonotonicTime deadline, std::function<void()> wake) {
    const WakeId id = nextId_++;
    // The id breaks ties: two wakes for the same moment with ids 1 and 2 run in that order. The
    // second map finds the deadline, and so the full key, from an id alone.
    wakes_.emplace(Key{deadline, id}, std::move(wake));
    deadlines_.emplace(id, deadline);
    return id;
}

void WakeSchedule::cancel(WakeId id) {
    auto found = deadlines_.find(id);
    if (found == deadlines_.end()) {
        return;
    }
    wakes_.erase(Key{found->second, id});
    deadlines_.erase(found);
}

// The schedule must not be empty.
MonotonicTime WakeSchedule::earliest() const { return wakes_.begin()->first.first; }

std::function<void()> WakeSchedule::takeDue(MonotonicTime time, MonotonicTime* deadline) {
    if (wakes_.empty() || wakes_.begin()->first.first > time) {
        return {};
    }
    auto first = wakes_.begin();
    if (deadline) {
        *deadline = first->first.first;
    }
    std::function<void()> wake = std::move(first->second);
    // The id is read through `first`, so this erase comes before the one that invalidates it.
    deadlines_.erase(first->first.second);
    wakes_.erase(first);
    return wake;
}

SystemClock::~SystemClock() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes still pending are dropped, but one already running is waited for, so the clock must
    // not be destroyed from inside a wake.
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

WakeId SystemClock::wakeAt(MonotonicTime deadline, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { runWakes(); });
    }
    const WakeId id = schedule_.add(deadline, std::move(wake));
    // The new deadline may be earlier than the one the thread is sleeping towards.
    changed_.notify_all();
    return id;
}

void SystemClock::cancelWake(WakeId id) {
    std::lock_guard lock(mutex_);
    // No notify is needed: at the old deadline the thread finds nothing due and waits again. A
    // wake already taken still runs.
    schedule_.cancel(id);
}

void SystemClock::runWakes() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (schedule_.empty()) {
            changed_.wait(lock);
            continue;
        }
        if (auto wake = schedule_.takeDue(uptime())) {
            lock.unlock();
            wake();
            lock.lock();
            continue;
        }
        changed_.wait_until(lock, schedule_.earliest());
    }
}

ManualClock::ManualClock(Date start) : wallStart_(start), monotonicStart_(MonotonicTime{}) {}

Date ManualClock::defaultStart() {
    // 2015-03-20T08:05:09Z: a fixed, ordinary moment.
    return Date{std::chrono::seconds{1426838709}};
}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + std::chrono::duration_cast<Date::duration>(elapsed_);
}

MonotonicTime ManualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return monotonicStart_ + elapsed_;
}

WakeId ManualClock::wakeAt(MonotonicTime deadline, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    return schedule_.add(deadline, std::move(wake));
}

void ManualClock::cancelWake(WakeId id) {
    std::lock_guard lock(mutex_);
    schedule_.cancel(id);
}

void ManualClock::advance(Duration by) {
    // Work already posted runs before time moves, so any wake it asks for counts from the old
    // time.
    pumpCurrentRunLoop();
    MonotonicTime target;
    {
        std::lock_guard lock(mutex_);
        target = monotonicStart_ + elapsed_ + by;
    }
    // Advancing 10 s from zero with wakes at 3 s and 7 s sets the time to 3, 7 and then 10. If the
    // first wake asks for one at 5 s, that also runs in this call.
    for (;;) {
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            MonotonicTime deadline;
            wake = schedule_.takeDue(target, &deadline);
            if (!wake) {
                elapsed_ = target - monotonicStart_;
                break;
            }
            // A wake asked for in the past fires now; time never runs backwards.
            elapsed_ = std::max(elapsed_, deadline - monotonicStart_);
        }
        wake();
        pumpCurrentRunLoop();
    }
    pumpCurrentRunLoop();
}

void ManualClock::setNow(Date date) {
    std::lock_guard lock(mutex_);
    // Ten seconds in, setting noon stores noon less 10 s, so now() gives noon and runs on from
    // there.
    wallStart_ = date - std::chrono::duration_cast<Date::duration>(elapsed_);
}

void ManualClock::pumpCurrentRunLoop() {
    if (RunLoop* loop = RunLoop::current()) {
        loop->pump();
    }
}

}  // namespace quelto
