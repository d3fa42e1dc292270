#pragma once
// The app's confirmation of a destructive step: an action sheet titled by a string key, with
// an empty message, the orange "GLOBAL_OK" first (it confirms) and "GLOBAL_CANCEL" second.
// Either button closes the sheet; `confirmed` runs only for OK. The settings screens' sheets
// name their own buttons. A question asked before anything else, the sheet says so to the
// screen reader (an alert, by its title). Main thread only.

#include <functional>
#include <memory>
#include <string>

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
    // The same, titled `title`, its buttons `confirm` and `cancel`; `cancelled` runs after the
    // second.
    static std::shared_ptr<ActionSheet> show(const std::string& title, const std::string& confirm,
                                             const std::string& cancel, UIView* view, std::function<void()> confirmed,
                                             std::function<void()> cancelled);
};

}  // namespace quelto
