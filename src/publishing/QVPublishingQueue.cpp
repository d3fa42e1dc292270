#include "publishing/QVPublishingQueue.h"

#include <atomic>
#include <memory>

#include "core/SignInSession.h"
#include "foundation/AppContext.h"

namespace quelto {

namespace {

struct Turns {
    std::function<bool()> step;
    std::function<void()> done;
    std::string what;
    SignInSession session;
    // Every step has been taken: `done` is what is left.
    bool stepped = false;
};

std::atomic<Duration::rep> longestTurn{0};

// A turn's time on the app's monotonic clock; the longest is kept as the turn ends.
class TurnTimer {
public:
    explicit TurnTimer(const Clock& clock) : clock_(clock), start_(clock.uptime()) {}
    ~TurnTimer() {
        const Duration::rep took = elapsed().count();
        Duration::rep longest = longestTurn.load(std::memory_order_relaxed);
        while (took > longest && !longestTurn.compare_exchange_weak(longest, took, std::memory_order_relaxed)) {
        }
    }
    TurnTimer(const TurnTimer&) = delete;
    TurnTimer& operator=(const TurnTimer&) = delete;

    Duration elapsed() const { return clock_.uptime() - start_; }

private:
    const Clock& clock_;
    const MonotonicTime start_;
};

void runTurn(const std::shared_ptr<Turns>& turns) {
    if (!turns->session.isCurrent(turns->what)) {
        return;
    }
    const SignInSession::Scope scope(turns->session);
    const TurnTimer timer(AppContext::current().clock());
    std::size_t steps = 0;
    while (!turns->stepped && steps < kPostsPerPublishingTurn && timer.elapsed() < kPublishingTurnTime) {
        turns->stepped = !turns->step();
        ++steps;
    }
    // `done` may cost as much as a turn of steps (a long list's text put together): once the
    // steps have spent this turn's time, it takes a turn of its own.
    if (!turns->stepped || (steps > 0 && timer.elapsed() >= kPublishingTurnTime)) {
        DispatchQueue::main().async([turns] { runTurn(turns); });
        return;
    }
    turns->done();
}

}  // namespace

Duration takeLongestPublishingTurn() {
    return Duration{longestTurn.exchange(0, std::memory_order_relaxed)};
}

void inPublishingTurns(std::function<bool()> step, std::function<void()> done, std::string what,
                       FirstTurn first) {
    auto turns = std::make_shared<Turns>(Turns{.step = std::move(step),
                                               .done = std::move(done),
                                               .what = std::move(what),
                                               .session = SignInSession()});
    if (first == FirstTurn::Next) {
        DispatchQueue::main().async([turns] { runTurn(turns); });
        return;
    }
    onPublishingQueue([&] { runTurn(turns); });
}

}  // namespace quelto
