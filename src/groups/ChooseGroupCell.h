#pragma once
// A row of the group picker: the chosen mark, the group's avatar and name. The owner sets the
// mark after showing a group. Main thread only.

#include <memory>

#include "people/QVSelectableRowCell.h"

namespace quelto {

class QVGroup;

class ChooseGroupCell : public QVSelectableRowCell {
public:
    static constexpr const char* kReuseIdentifier = "ChooseGroupCell";

    explicit ChooseGroupCell(double width) : QVSelectableRowCell(width, kReuseIdentifier) {}

    void setGroup(std::shared_ptr<QVGroup> group);
    const std::shared_ptr<QVGroup>& group() const { return group_; }
    void setGroupSelected(bool selected);
    bool groupSelected() const { return groupSelected_; }

private:
    std::shared_ptr<QVGroup> group_;
    bool groupSelected_ = false;
};

}  // namespace quelto
