/*
 * Keeps a list of text rows and the index of the selected one, which stays within the list
 * whenever there are rows. The constructor clamps the first selection, and later changes pass
 * through selectRow, which refuses an index past the end. An empty list leaves the index at 0, so
 * done must check for rows before reading one.
 */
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
        // Clamped as a signed number: with three rows, -1 selects row 0 and 7 selects row 2. The
        // empty case is kept out because the upper limit would be -1, below the lower one.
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

std::string ActionSheetStringPicker::valueText(int offset) const {
    // Signed, so a step above row 0 gives a negative row rather than a huge index.
    const auto row = static_cast<std::ptrdiff_t>(selectedIndex_) + offset;
    return row >= 0 && row < static_cast<std::ptrdiff_t>(rows_.size()) ? rows_[static_cast<std::size_t>(row)] : "";
}

bool ActionSheetStringPicker::chooseValue(const std::string& text) {
    // Where rows share a text, the first of them is selected.
    const auto found = std::find(rows_.begin(), rows_.end(), text);
    return found != rows_.end() && selectRow(static_cast<std::size_t>(found - rows_.begin()));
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
