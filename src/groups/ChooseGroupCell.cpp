/*
 * Shows a group's name and avatar in a selectable row, with the default group image as
 * placeholder.
 */
#include "groups/ChooseGroupCell.h"

#include "core/GlobalData.h"
#include "groups/QVGroup.h"
#include "ui/UIImage.h"

namespace quelto {

void ChooseGroupCell::setGroup(std::shared_ptr<QVGroup> group) {
    group_ = std::move(group);
    if (group_) {
        showRow(group_->group_name.get().value_or(""), group_->icon_url.get(),
                UIImage::imageNamed(GlobalData::sharedInstance().defultGroupImage));
    }
}

// The flag is kept beside the mark because the picker reads it back to tell ticking from
// unticking.
void ChooseGroupCell::setGroupSelected(bool selected) {
    groupSelected_ = selected;
    showChosenMark(selected);
}

}  // namespace quelto
