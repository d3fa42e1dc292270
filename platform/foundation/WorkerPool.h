#pragma once
// Something that runs tasks on threads of its own. The application context closes every pool
// made while it runs before its shared objects die, so that no task still running can reach a
// shared object that is already gone.

namespace quelto {

class WorkerPool {
public:
    virtual ~WorkerPool() = default;

    // Drops the work that has not started, waits for the running work, and drops anything
    // added afterwards. Closing twice is harmless.
    virtual void close() = 0;

protected:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = default;
    WorkerPool& operator=(const WorkerPool&) = default;
};

}  // namespace quelto
