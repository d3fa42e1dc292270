#pragma once
// Dispatch queues: the main queue (the main run loop), labelled serial queues and the global
// concurrent queue.
//
// A serial queue runs its tasks one at a time, in the order given, on its own thread. The
// global queue runs tasks at once on a pool that grows when every worker is busy. `sync`
// waits for its task; a `sync` onto a queue the caller is already inside would deadlock and
// is reported as a programming error (std::logic_error) instead. Destroying a queue, or
// the application context it was made in, drops the tasks that have not started and waits for
// the running ones; later tasks are dropped (a `sync` then returns without running its task).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Clock.h"

namespace quelto {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;

    virtual ~DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // The queues of the current application context.
    static DispatchQueue& main();
    static DispatchQueue& global();
    // A new serial queue on the current context's clock.
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    static std::shared_ptr<DispatchQueue> createSerial(std::string label, Clock& clock);
    static std::shared_ptr<DispatchQueue> createConcurrent(std::string label, Clock& clock);

    virtual void async(Task task) = 0;
    void sync(const Task& task);
    // Runs `task` on this queue once `delay` has passed on the queue's clock.
    void after(Duration delay, Task task);

    // True while the calling code runs as a task of this queue (on the main thread, the main
    // queue is always current).
    bool isCurrent() const;
    const std::string& label() const { return label_; }
    // Test helper: how many tasks (a `sync`'s included) wait for their turn on a serial or
    // concurrent queue, not counting those running; 0 for the main queue, which does not count.
    virtual std::size_t waitingTasks() const { return 0; }

protected:
    DispatchQueue(std::string label, Clock& clock) : label_(std::move(label)), clock_(clock) {}

    // Queues the task of a `sync`; a queue may serve these apart from its other tasks.
    virtual void asyncForSync(Task task) { async(std::move(task)); }

    // Runs `task` as a task of this queue on the calling thread.
    void runAsTask(const Task& task) const;

private:
    friend class MainDispatchQueue;
    bool isHeldByCaller() const;

    std::string label_;
    Clock& clock_;
};

// The main queue: tasks go to the main run loop.
class MainDispatchQueue final : public DispatchQueue {
public:
    // Made on the main thread, over that thread's run loop.
    explicit MainDispatchQueue(class RunLoop& loop);
    ~MainDispatchQueue() override;
    void async(Task task) override;

    // On the main thread while the loop no longer turns (the context is ending and waits for
    // its background work): runs the tasks of the `sync` calls that background work waits in,
    // until `finished` holds. Other tasks stay queued.
    void serveSyncsUntil(const std::function<bool()>& finished);

private:
    void asyncForSync(Task task) override;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quelto
