#pragma once
// The list picker of the pickers that slide up (see AbstractActionSheetPicker): rows of text,
// one selected, and a done and a cancel callback. Done on a picker without rows reports a
// cancel, since no row was chosen.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ui/AbstractActionSheetPicker.h"

namespace quelto {

class ActionSheetStringPicker : public AbstractActionSheetPicker {
public:
    using DoneBlock = std::function<void(ActionSheetStringPicker* picker, std::size_t selectedIndex,
                                         const std::string& selectedValue)>;
    using CancelBlock = std::function<void(ActionSheetStringPicker* picker)>;

    // An initial selection outside the rows selects the nearest row.
    ActionSheetStringPicker(std::optional<std::string> title, std::vector<std::string> rows,
                            std::ptrdiff_t initialSelection, UIView* origin, DoneBlock done, CancelBlock cancel = {});

    const std::vector<std::string>& rows() const { return rows_; }
    std::size_t selectedIndex() const { return selectedIndex_; }
    // The user turned the wheel to `row`; rows past the end are out of reach.
    bool selectRow(std::size_t row);

    std::string valueText(int offset) const override;
    bool chooseValue(const std::string& text) override;

protected:
    void notifyTargetDone() override;
    void notifyTargetCancel() override;

private:
    std::vector<std::string> rows_;
    std::size_t selectedIndex_ = 0;
    DoneBlock done_;
    CancelBlock cancel_;
};

}  // namespace quelto
