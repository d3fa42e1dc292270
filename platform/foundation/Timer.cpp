/*
 * Arms a wake on the loop's clock for the next deadline; the wake posts a task to the loop, and
 * that task runs the action. The Timer owns the shared State, while wakes and queued tasks hold it
 * weakly and do nothing once it is gone.
 */
#include "foundation/Timer.h"

#include <stdexcept>

#include "foundation/RunLoop.h"

namespace quelto {

namespace {
// Repeating timers shorter than this would starve everything else.
constexpr Duration kShortestInterval = std::chrono::microseconds{100};
}  // namespace

struct Timer::State : std::enable_shared_from_this<Timer::State> {
    Clock& clock;
    RunLoop::Poster poster;
    Duration interval;
    bool repeats;
    Action action;
    bool valid = true;
    MonotonicTime deadline;
    WakeId wake = 0;

    // The minimum applies to repeating timers only; with a zero interval the catch-up in
    // fireScheduled() would never end.
    State(RunLoop& loop, Duration interval, bool repeats, Action action)
        : clock(loop.clock()),
          poster(loop.poster()),
          interval(repeats ? std::max(interval, kShortestInterval) : interval),
          repeats(repeats),
          action(std::move(action)) {}

    void schedule(MonotonicTime at) {
        deadline = at;
        std::weak_ptr<State> weak = weak_from_this();
        RunLoop::Poster toLoop = poster;
        wake = clock.wakeAt(at, [weak, toLoop] {
            toLoop.post([weak] {
                if (auto state = weak.lock()) {
                    state->fireScheduled();
                }
            });
        });
    }

    void fireScheduled() {
        // Cancelling the wake does not take back a task it has already posted, so an invalidated
        // timer is caught here.
        if (!valid) {
            return;
        }
        auto keepAlive = shared_from_this();  // the action may destroy the Timer
        if (repeats) {
            // Skip firings a stalled loop missed, as a platform timer does.
            MonotonicTime next = deadline + interval;
            const MonotonicTime now = clock.uptime();
            // With a deadline of 10 s, an interval of 1 s and the clock at 13.2 s, next moves from
            // 11 to 14 s, keeping the original rhythm.
            while (next <= now) {
                next += interval;
            }
            schedule(next);
        } else {
            valid = false;
        }
        // Runs a copy, as the action may call invalidate(), which clears the stored one.
        Action run = action;
        run();
    }

    void invalidate() {
        if (!valid) {
            return;
        }
        valid = false;
        clock.cancelWake(wake);
        action = nullptr;
    }
};

std::unique_ptr<Timer> Timer::scheduled(Duration interval, bool repeats, Action action) {
    RunLoop* loop = RunLoop::current();
    if (!loop) {
        throw std::logic_error("Timer::scheduled needs a run loop on the calling thread");
    }
    return std::make_unique<Timer>(*loop, interval, repeats, std::move(action));
}

Timer::Timer(RunLoop& loop, Duration interval, bool repeats, Action action)
    : state_(std::make_shared<State>(loop, interval, repeats, std::move(action))) {
    // Not done in State's constructor, where weak_from_this() would still be empty.
    state_->schedule(loop.clock().uptime() + state_->interval);
}

Timer::~Timer() { state_->invalidate(); }

void Timer::fire() {
    if (!state_->valid) {
        return;
    }
    auto keepAlive = state_;
    Action run = state_->action;
    if (!state_->repeats) {
        // Cancels the pending wake before the action runs, so a one-shot timer does not fire a
        // second time.
        state_->invalidate();
    }
    run();
}

void Timer::invalidate() { state_->invalidate(); }

bool Timer::isValid() const { return state_->valid; }

Duration Timer::interval() const { return state_->interval; }

}  // namespace quelto
