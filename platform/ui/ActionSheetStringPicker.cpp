#include "ui/ActionSheetStringPicker.h"

#include <algorithm>

namespace quelto {

ActionSheetStringPicker::ActionSheetStringPicker(std::optional<std::string> title, std::vector<std::string> rows,
                                                 std::ptrdiff_t initialSelection, UIView* origin, DoneBlock done,
                                                 CancelBlock cancel)
    : AbstractActionSheetPicker(std::move(title), origin),
      rows_(std::move(rows)),
      done_(std::move(done)),
      cancel_(std::move(cancel)) {
    if (!rows_.empty()) {
        selectedIndex_ = static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(initialSelection, 0, static_cast<std::ptrdiff_t>(rows_.size()) - 1));
    }
}

bool ActionSheetStringPicker::selectRow(std::size_t row) {
    if (row >= rows_.size()) {
        return false;
    }
    selectedIndex_ = row;
    return true;
}

void ActionSheetStringPicker::notifyTargetDone() {
    if (rows_.empty()) {
        notifyTargetCancel();  // nothing could be chosen
    } else if (done_) {
        done_(this, selectedIndex_, rows_[selectedIndex_]);
    }
}

void ActionSheetStringPicker::notifyTargetCancel() {
    if (cancel_) {
        cancel_(this);
    }
}

}  // namespace quelto
