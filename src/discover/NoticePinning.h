#pragma once
// What the screens that pin notices share: the menu of actions with the cancel button under
// them, and the pin request itself behind the screen's waiting view. A refusal says so with the
// toast of the action and leaves the post as it was; `pinned` runs only after the server
// agreed, and only while the screen lives. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelto {

class ActionSheet;
class QVPublishAtom;
class QVViewController;
class UIView;

class NoticePinning {
public:
    // One section of the entries (string keys), then "GLOBAL_CANCEL".
    static std::shared_ptr<ActionSheet> menuWithCancel(const std::vector<std::string>& entryKeys);
    // That menu shown over `view`: a press closes it and, for an entry, runs `chosen` with the
    // entry's place.
    static std::shared_ptr<ActionSheet> showMenuWithCancel(const std::vector<std::string>& entryKeys, UIView* view,
                                                           std::function<void(std::size_t entry)> chosen);
    // The pin sheet of a notice: unpin when it is pinned, else pin.
    static std::shared_ptr<ActionSheet> pinMenu(const QVPublishAtom& notice);

    // Pins (`top`) or unpins the post, unless there is no network.
    static void pin(QVViewController& screen, const std::shared_ptr<QVPublishAtom>& post, bool top,
                    std::function<void()> pinned);
};

}  // namespace quelto
