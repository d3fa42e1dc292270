#pragma once
// Work for a screen heard on any thread (a manager's count, a request's answer on the callback
// queue): posted to the main queue, where it runs only while the screen still lives.

#include <functional>
#include <memory>
#include <utility>

#include "foundation/DispatchQueue.h"

namespace quelto {

template <class Screen>
void onMainWhileAlive(std::weak_ptr<Screen> screen, std::function<void(Screen&)> work) {
    DispatchQueue::main().async([screen = std::move(screen), work = std::move(work)] {
        if (auto alive = screen.lock()) {
            work(*alive);
        }
    });
}

}  // namespace quelto
