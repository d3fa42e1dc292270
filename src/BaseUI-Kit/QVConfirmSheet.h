#pragma once
// The app's confirmation of a destructive step: an action sheet titled by a string key, with
// an empty message, the orange "GLOBAL_OK" first (it confirms) and "GLOBAL_CANCEL" second.
// Either button closes the sheet; `confirmed` runs only for OK. Main thread only.

#include <functional>
#include <memory>

namespace quelto {

class ActionSheet;
class UIView;

class QVConfirmSheet {
public:
    // The OK button's background, and while pressed.
    static constexpr int kOkRed = 241, kOkGreen = 122, kOkBlue = 93;
    static constexpr int kOkPressedRed = 239, kOkPressedGreen = 102, kOkPressedBlue = 72;

    // Shows the sheet over `view` and gives it, so a screen can keep it weakly for its tests.
    static std::shared_ptr<ActionSheet> show(const char* titleKey, UIView* view, std::function<void()> confirmed);
};

}  // namespace quelto
