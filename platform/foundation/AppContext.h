#pragma once
// One world of the app: its clock, main run loop and queues, broadcasts, preferences, home
// folder, log sink, and the process-wide shared objects created on first use.
//
// The app makes one context at start; each test makes a fresh one, so every test starts from
// a new world. The context must be made and destroyed on the thread that runs its main loop.
// Destruction first closes every worker pool made while the context ran (the global queue,
// serial queues, operation queues), serving the main-queue `sync` calls their work waits in
// meanwhile, then destroys the shared objects newest first, then the
// rest: a shared object made on first use by a background task is newer than the object whose
// queue runs that task, so the task must be over before either dies.

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelto {

class Clock;
class DispatchQueue;
class MainDispatchQueue;
class NotificationCenter;
class RunLoop;
class UserDefaults;
class AppHome;
class WorkerPool;

class AppContext {
public:
    using LogSink = std::function<void(std::string_view line)>;

    AppContext(std::shared_ptr<Clock> clock, const std::filesystem::path& homeRoot);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The context in use; a programming error (std::logic_error) when there is none.
    static AppContext& current();
    static AppContext* currentOrNull();

    Clock& clock() const { return *clock_; }
    RunLoop& mainRunLoop() const { return *mainRunLoop_; }
    DispatchQueue& mainQueue() const;
    DispatchQueue& globalQueue() const { return *globalQueue_; }
    NotificationCenter& notificationCenter() const { return *notificationCenter_; }
    UserDefaults& userDefaults() const { return *userDefaults_; }
    const AppHome& home() const { return *home_; }

    // Called by every worker pool made while this context is current; see the class comment.
    void adoptWorkerPool(std::weak_ptr<WorkerPool> pool);

    void setLogSink(LogSink sink);
    bool hasLogSink() const;
    void log(std::string_view line) const;

    // The one object of type T in this context, made on first use with T(). T may ask for other
    // shared objects while it is made. Finding one already made takes no lock: rows and cells ask
    // for shared objects many times each.
    template <class T>
    T& shared() {
        const std::size_t slot = sharedSlot<T>();
        if (void* made = sharedByType_[slot].load(std::memory_order_acquire)) {
            return *static_cast<T*>(made);
        }
        return makeShared<T>(slot);
    }

private:
    // How many types of shared object a process may ask for.
    static constexpr std::size_t kSharedTypes = 512;

    // A number for each type of shared object, the same in every context of the process: its
    // place in sharedByType_.
    template <class T>
    static std::size_t sharedSlot() {
        static const std::size_t slot = nextSharedSlot();
        return slot;
    }
    static std::size_t nextSharedSlot();

    template <class T>
    T& makeShared(std::size_t slot) {
        std::lock_guard lock(sharedMutex_);
        if (void* made = sharedByType_[slot].load(std::memory_order_relaxed)) {
            return *static_cast<T*>(made);
        }
        auto object = std::make_shared<T>();
        T& reference = *object;
        shared_.push_back({slot, std::move(object)});
        // Published once whole, for the look-ups that take no lock.
        sharedByType_[slot].store(&reference, std::memory_order_release);
        return reference;
    }

    void closeWorkerPools();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<AppHome> home_;
    std::unique_ptr<RunLoop> mainRunLoop_;
    std::shared_ptr<MainDispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> globalQueue_;
    std::unique_ptr<NotificationCenter> notificationCenter_;
    std::unique_ptr<UserDefaults> userDefaults_;

    mutable std::mutex logMutex_;
    LogSink logSink_;

    std::mutex poolsMutex_;
    std::vector<std::weak_ptr<WorkerPool>> pools_;
    bool closingPools_ = false;

    // Held while an object is made, so each is made once; recursive, as T() may ask for others.
    std::recursive_mutex sharedMutex_;
    std::vector<std::pair<std::size_t, std::shared_ptr<void>>> shared_;  // oldest first
    std::array<std::atomic<void*>, kSharedTypes> sharedByType_{};
};

}  // namespace quelto
