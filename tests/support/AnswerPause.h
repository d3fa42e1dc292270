#pragma once
// A point where work on another thread (an answer's reading or handling, a step of the app)
// waits until the test lets it go, so the test can do something in between (a logout).

#include <condition_variable>
#include <mutex>

namespace quelto::testing {

class AnswerPause {
public:
    // The pause a model's reading reaches, while a test has set one.
    static AnswerPause*& current();

    // On the thread that waits: marks the pause reached, then waits until it opens (at once
    // once it has opened).
    void arriveAndWait();
    bool reached();
    void open();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool reached_ = false;
    bool open_ = false;
};

}  // namespace quelto::testing
