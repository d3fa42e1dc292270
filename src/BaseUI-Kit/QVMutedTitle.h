#pragma once
// The title of a chat's or a group's settings page: the text in bold 18 pt white, followed
// while the chat is muted by a space and the small "not-disturb_white" mark (12 by 13 pt), which
// tells the screen reader "ACCESSIBILITY_MUTED".

#include <string>

#include "ui/NSAttributedString.h"

namespace quelto {

class QVMutedTitle {
public:
    static NSAttributedString text(const std::string& title, bool muted);
};

}  // namespace quelto
