#pragma once
// The resend countdown of a code button: disabled for 60 one-second ticks that show the
// seconds left, then its title back and enabled. The screen owns it, so it ends with the screen.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Timer.h"

namespace quelto {

class UIButton;
class UIFont;

class CodeCountdown {
public:
    static constexpr std::int32_t kSeconds = 60;

    CodeCountdown(UIButton& button, std::string titleKey, std::string countKey);

    // The width of the widest title a countdown's button shows in `font`: its own title or
    // any of the counts, so a button of that width cuts none of them.
    static double widestTitleWidth(const std::string& titleKey, const std::string& countKey, const UIFont& font);

    void start();
    void stop();
    std::int32_t secondsLeft() const { return secondsLeft_; }

private:
    void tick();

    UIButton& button_;
    std::string titleKey_;
    std::string countKey_;
    std::int32_t secondsLeft_ = 0;
    std::unique_ptr<Timer> timer_;
};

}  // namespace quelto
