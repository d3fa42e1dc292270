#pragma once
// A unit of work for an OperationQueue. Subclasses override main() and check isCancelled()
// where stopping early makes sense; an operation cancelled before it starts never runs.

#include <atomic>
#include <functional>
#include <string>

namespace quelto {

class Operation {
public:
    virtual ~Operation() = default;

    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }

    // Runs main() unless cancelled, then marks the operation finished.
    void start();

protected:
    virtual void main() = 0;

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

// An operation that runs a function, which can ask the operation whether it was cancelled.
class BlockOperation final : public Operation {
public:
    explicit BlockOperation(std::function<void(const Operation&)> block)
        : block_(std::move(block)) {}

protected:
    void main() override { block_(*this); }

private:
    std::function<void(const Operation&)> block_;
};

}  // namespace quelto
