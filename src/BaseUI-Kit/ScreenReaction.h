#pragma once
// A screen's reaction to a change heard on any thread: the returned callable posts `reaction`
// to the main queue, where it runs only while the screen still lives, so a late change never
// reaches a screen that has been closed.

#include <functional>
#include <memory>

#include "BaseUI-Kit/OnMainWhileAlive.h"
#include "ui/UIViewController.h"

namespace quelto {

template <class Screen>
std::function<void()> mainQueueScreenReaction(Screen& screen, void (Screen::*reaction)()) {
    const std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(screen.shared_from_this());
    return [weak, reaction] { onMainWhileAlive<Screen>(weak, [reaction](Screen& self) { (self.*reaction)(); }); };
}

}  // namespace quelto
