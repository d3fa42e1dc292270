#pragma once
// How a platform stand-in hands its answers over: on the main queue, at once, or, while a test
// holds them, kept in order until it releases them (or never, as a service that never answers).
// Main thread only.

#include <cstddef>
#include <functional>
#include <vector>

namespace quelto {

class HeldAnswers {
public:
    void deliver(std::function<void()> answer);

    // While held, answers wait until released; releasing delivers them in order.
    void hold(bool held) { held_ = held; }
    void release();
    std::size_t count() const { return waiting_.size(); }

private:
    bool held_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace quelto
