/*
 * Counts a button down with a repeating one-second timer. start() disables the button, each tick()
 * lowers the count and shows it, and the tick that reaches 0 stops the timer and restores the
 * title.
 */
#include "account/CodeCountdown.h"

#include <algorithm>
#include <chrono>

#include "account/AccountForm.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/NSStringDrawing.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"

namespace quelto {

CodeCountdown::CodeCountdown(UIButton& button, std::string titleKey, std::string countKey)
    : button_(button), titleKey_(std::move(titleKey)), countKey_(std::move(countKey)) {}

double CodeCountdown::widestTitleWidth(const std::string& titleKey, const std::string& countKey, const UIFont& font) {
    double widest = NSStringDrawing::widthOfText(NSLocalizedString(titleKey), font);
    // Counts run from 1 to 59: the first tick lowers 60 to 59 before showing it, and 0 gives way
    // to the button's own title.
    for (std::int32_t count = 1; count < kSeconds; ++count) {
        widest = std::max(widest, NSStringDrawing::widthOfText(AccountForm::formatCount(countKey, count), font));
    }
    return widest;
}

// The title stays as it is until the first tick, a second later.
void CodeCountdown::start() {
    stop();
    button_.setEnabled(false);
    secondsLeft_ = kSeconds;
    timer_ = Timer::scheduled(std::chrono::seconds(1), true, [this] { tick(); });
}

void CodeCountdown::stop() {
    // Only invalidated: the last tick calls this from inside the timer.
    if (timer_) {
        timer_->invalidate();
    }
}

void CodeCountdown::tick() {
    --secondsLeft_;
    if (secondsLeft_ > 0) {
        button_.setTitle(AccountForm::formatCount(countKey_, secondsLeft_), UIControlStateNormal);
        return;
    }
    stop();
    button_.setTitle(NSLocalizedString(titleKey_), UIControlStateNormal);
    button_.setEnabled(true);
}

}  // namespace quelto
