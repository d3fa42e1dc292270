/*
 * Builds and takes down the world that `current()` hands out, held in one atomic pointer that the
 * constructor claims and the destructor clears. Calling the log sink, closing a pool and
 * destroying a shared object all happen with the context's mutexes released, since each may call
 * back into it.
 */
#include "foundation/AppContext.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/WorkerPool.h"

namespace quelto {

namespace {
std::atomic<AppContext*> g_current{nullptr};
constexpr const char* kPreferencesFile = "com.quelto.client.json";
}  // namespace

AppContext::AppContext(std::shared_ptr<Clock> clock, const std::filesystem::path& homeRoot)
    : clock_(std::move(clock)),
      home_(std::make_unique<AppHome>(homeRoot)),
      mainRunLoop_(std::make_unique<RunLoop>(*clock_)),
      mainQueue_(std::make_shared<MainDispatchQueue>(*mainRunLoop_)),
      globalQueue_(DispatchQueue::createConcurrent("global", *clock_)),
      notificationCenter_(std::make_unique<NotificationCenter>()),
      userDefaults_(std::make_unique<UserDefaults>(home_->preferences() / kPreferencesFile)) {
    // Claimed only once every member is built. On a throw the destructor does not run, so the
    // first context stays current.
    AppContext* expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, this)) {
        throw std::logic_error("only one AppContext may exist at a time");
    }
    // The global queue was made before this context became current, so its pool is handed over
    // here.
    adoptWorkerPool(std::dynamic_pointer_cast<WorkerPool>(globalQueue_));
}

AppContext::~AppContext() {
    // The main loop turns no more, yet background work may wait in a sync onto the main queue.
    std::atomic<bool> closed{false};
    // Closing runs on a second thread because this one must stay free to serve syncs; a task
    // blocked in one would otherwise never finish.
    std::thread closer([this, &closed] {
        closeWorkerPools();
        closed = true;
    });
    mainQueue_->serveSyncsUntil([&closed] { return closed.load(); });
    closer.join();
    globalQueue_.reset();
    // Destroyed outside the lock: a dying object may wait for a thread that asks for another.
    for (;;) {
        std::shared_ptr<void> newest;
        {
            std::lock_guard lock(sharedMutex_);
            if (shared_.empty()) {
                break;
            }
            // Emptied before the object dies, so a destructor that asks for this type gets a new
            // object, which lands at the back and is taken next.
            sharedByType_[shared_.back().first].store(nullptr, std::memory_order_release);
            newest = std::move(shared_.back().second);
            shared_.pop_back();
        }
        newest.reset();
    }
    // The queue was built on a reference to the loop, so it goes first.
    mainQueue_.reset();
    mainRunLoop_.reset();
    setLogSink(nullptr);
    g_current.store(nullptr);
}

void AppContext::adoptWorkerPool(std::weak_ptr<WorkerPool> pool) {
    std::lock_guard lock(poolsMutex_);
    // With two of three pools closed, dropping the first would leave a size of 2, equal to
    // `closed`, and the third would never be closed.
    if (!closingPools_) {  // the closing walk goes by position
        std::erase_if(pools_, [](const std::weak_ptr<WorkerPool>& known) { return known.expired(); });
    }
    pools_.push_back(std::move(pool));
}

// A task still running may make a new pool (added at the end, so the walk reaches it) or add
// work to a pool already closed (which drops it).
void AppContext::closeWorkerPools() {
    {
        std::lock_guard lock(poolsMutex_);
        closingPools_ = true;
    }
    std::size_t closed = 0;
    for (;;) {
        std::shared_ptr<WorkerPool> next;
        {
            std::lock_guard lock(poolsMutex_);
            if (closed == pools_.size()) {
                break;
            }
            next = pools_[closed].lock();
        }
        // The strong reference keeps the pool alive through close(), which runs unlocked because a
        // task still running may call adoptWorkerPool.
        if (next) {
            next->close();
        }
        ++closed;
    }
}

DispatchQueue& AppContext::mainQueue() const { return *mainQueue_; }

AppContext& AppContext::current() {
    AppContext* context = g_current.load();
    if (!context) {
        throw std::logic_error("no AppContext is running");
    }
    return *context;
}

AppContext* AppContext::currentOrNull() { return g_current.load(); }

void AppContext::setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex_);
    logSink_ = std::move(sink);
}

bool AppContext::hasLogSink() const {
    std::lock_guard lock(logMutex_);
    return static_cast<bool>(logSink_);
}

void AppContext::log(std::string_view line) const {
    LogSink sink;
    {
        std::lock_guard lock(logMutex_);
        // Copied so the sink runs unlocked: it may itself log or replace the sink, and the mutex
        // is not recursive.
        sink = logSink_;
    }
    if (sink) {
        sink(line);
    }
}

std::size_t AppContext::nextSharedSlot() {
    static std::atomic<std::size_t> next{0};
    // Slots run from 0 to 511 and are not given back, so the 513th type throws.
    const std::size_t slot = next++;
    if (slot >= kSharedTypes) {
        throw std::logic_error("more types of shared object than AppContext has room for");
    }
    return slot;
}

}  // namespace quelto
