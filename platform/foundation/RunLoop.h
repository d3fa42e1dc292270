#pragma once
// The main run loop: a FIFO of tasks run on the thread that made the loop.
//
// Any thread may post. pump() takes the pending tasks under the lock and runs them unlocked,
// so a task may post more work; it repeats until nothing is pending. Nothing outlives the
// loop: a Poster handed to another thread or a timer posts nothing once the loop is gone.
//
// A turn ends when pump() has run everything pending: then the turn-end observers run (the view
// toolkit lays out there), on the loop's thread, before pump() returns or the loop waits. Work
// they post runs in the same pump, followed by another turn end.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/ObserverList.h"
#include "foundation/ObserverToken.h"

namespace quelto {

class RunLoop {
public:
    using Task = std::function<void()>;

    // The tasks waiting for a loop; shared with posters so they can outlive it safely.
    class Inbox;

    // Posts to a loop while it lives; does nothing afterwards.
    class Poster {
    public:
        Poster() = default;
        explicit Poster(std::weak_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
        bool post(Task task) const;

    private:
        std::weak_ptr<Inbox> inbox_;
    };

    explicit RunLoop(Clock& clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop made on the calling thread, if any.
    static RunLoop* current();

    void post(Task task);
    Poster poster() const { return Poster(inbox_); }

    // Keeps `object` until the task running now has returned: it goes in a task of its own,
    // one for everything let go in between. Only on the loop's thread (see Autorelease.h).
    void releaseLater(std::shared_ptr<void> object);

    // Runs `observer` at the end of every turn, until the token goes.
    [[nodiscard]] ObserverToken observeTurnEnd(std::function<void()> observer) {
        return turnEndObservers_->add(std::move(observer));
    }

    // Runs pending tasks until none is left, ending the turn each time the inbox empties;
    // returns how many tasks ran. Only on the loop's thread.
    std::size_t pump();
    // Waits up to `maxWait` (real time) for a task to arrive, then runs what is pending.
    // Returns how many tasks ran.
    std::size_t runOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds{0});
    // Runs until stop() is called.
    void run();
    void stop();

    // Test helper: turns the loop until `done` holds. Gives up after `timeout` of real time and
    // returns false, so a test fails with its message instead of hanging.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds{10});
    // Test helper: waits up to `maxWait` (real time) until a task has been posted, without
    // running it; whether one waits. Lets a test act between another thread's post and its run.
    bool waitForPostedTask(std::chrono::milliseconds maxWait = std::chrono::seconds{10});

    bool isCurrent() const { return std::this_thread::get_id() == thread_; }
    Clock& clock() const { return clock_; }

private:
    void requireCurrent(const char* operation) const;
    void releaseKept();

    Clock& clock_;
    std::thread::id thread_;
    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<ObserverList<std::function<void()>>> turnEndObservers_ =
        ObserverList<std::function<void()>>::create();
    RunLoop* previous_ = nullptr;
    std::vector<std::shared_ptr<void>> kept_;  // let go later; the loop's thread only
    std::vector<Task> spareBatch_;  // a turn's tasks are swapped into it; the loop's thread only
};

}  // namespace quelto
