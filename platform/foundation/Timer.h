#pragma once
// A one-shot or repeating timer on a run loop, on the loop's clock.
//
// A timer belongs to the object whose code it runs: that object holds the unique_ptr, and
// destroying it invalidates the timer, so no timer fires into a dead owner. Schedule,
// fire and invalidate on the loop's thread; the action always runs there.

#include <functional>
#include <memory>

#include "foundation/Clock.h"

namespace quelto {

class RunLoop;

class Timer {
public:
    using Action = std::function<void()>;

    // A timer on the calling thread's run loop, first due `interval` from now.
    static std::unique_ptr<Timer> scheduled(Duration interval, bool repeats, Action action);

    Timer(RunLoop& loop, Duration interval, bool repeats, Action action);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Runs the action now. A one-shot timer is then invalid; a repeating one keeps its schedule.
    void fire();
    void invalidate();
    bool isValid() const;
    Duration interval() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quelto
