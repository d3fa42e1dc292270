/*
 * Keeps one mutex-guarded list of input modes per application context, hands out copies of it, and
 * tells the current keyboard after each replacement.
 */
#include "ui/UITextInputMode.h"

#include <mutex>

#include "foundation/AppContext.h"
#include "ui/UIKeyboard.h"

namespace quelto {

namespace {

struct ActiveInputModes {
    std::mutex mutex;
    std::vector<UITextInputMode> modes{UITextInputMode("en-US")};
};

}  // namespace

std::vector<UITextInputMode> UITextInputMode::activeInputModes() {
    auto& active = AppContext::current().shared<ActiveInputModes>();
    std::lock_guard lock(active.mutex);
    return active.modes;
}

void UITextInputMode::setActiveInputModes(std::vector<UITextInputMode> modes) {
    auto& active = AppContext::current().shared<ActiveInputModes>();
    {
        std::lock_guard lock(active.mutex);
        active.modes = std::move(modes);
    }
    // The lock is released by now, so the keyboard can call activeInputModes without locking the
    // mutex twice.
    UIKeyboard::current().inputModeDidChange();
}

}  // namespace quelto
