#pragma once
// A count of work under way that runs a task on a queue when it has emptied: each piece of
// work enters before it starts and leaves once when it ends, on any thread. A task given to
// notify while nothing is under way runs at once (on its queue); otherwise it runs when the
// last piece leaves. Thread-safe.

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"

namespace quelto {

class DispatchGroup {
public:
    void enter() {
        std::lock_guard lock(mutex_);
        ++count_;
    }

    void leave() {
        std::vector<Waiting> ready;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0) {
                return;  // a leave without its enter
            }
            if (--count_ == 0) {
                ready.swap(waiting_);
            }
        }
        run(ready);
    }

    void notify(std::shared_ptr<DispatchQueue> queue, DispatchQueue::Task task) {
        std::vector<Waiting> ready;
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back({std::move(queue), std::move(task)});
            if (count_ == 0) {
                ready.swap(waiting_);
            }
        }
        run(ready);
    }

private:
    struct Waiting {
        std::shared_ptr<DispatchQueue> queue;
        DispatchQueue::Task task;
    };

    static void run(std::vector<Waiting>& ready) {
        for (Waiting& waiting : ready) {
            waiting.queue->async(std::move(waiting.task));
        }
    }

    std::mutex mutex_;
    std::size_t count_ = 0;
    std::vector<Waiting> waiting_;
};

}  // namespace quelto
