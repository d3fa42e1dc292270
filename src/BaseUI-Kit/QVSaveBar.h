#pragma once
// The title bar of the pickers and the one-field editors: the title (a tap on it may scroll a
// list back to its top), the back button at the left and a text button at the right, as wide
// as its text and 10 pt more, that saves. Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace quelto {

class QVViewController;
class UIButton;

class QVSaveBar {
public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> save;
        std::function<void()> titleTap;
    };

    // Adds the bar to `screen`'s view; gives the save button, titled `saveTitle`.
    static std::shared_ptr<UIButton> insert(QVViewController& screen, const std::string& title,
                                            const std::string& saveTitle, Actions actions);
};

}  // namespace quelto
