#pragma once
// What the links of a rich label lead to, wherever the label shows text of other people: a
// tapped web address opens in the in-app browser (http and https only), a tapped phone number
// goes to the main screen's call confirmation, and a long press offers to copy the text. The
// requests leave as the main screen's broadcasts. Main thread only.

#include <functional>
#include <string>

namespace quelto {

class UIView;

class QVLinkActions {
public:
    // A link the user tapped (object: the address text, http or https only).
    static constexpr const char* kBrowserURLMessage = "_QV_BROWSER_URL_";
    // A phone number the user tapped (object: the number as the text shows it).
    static constexpr const char* kMakeCallMessage = "_QV_MAKE_CALL_";

    static void openLink(const std::string& url);
    static void callNumber(const std::string& number);
    // The shared edit menu with its one copy item over the whole of `label`; `copy` runs when
    // the item is chosen.
    static void showCopyMenu(UIView& label, std::function<void()> copy);
};

}  // namespace quelto
