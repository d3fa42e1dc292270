/*
 * Puts a person on the base class's row and stores the chosen and locked flags separately, so that
 * taking the lock off can bring back the chosen mark from its own flag.
 */
#include "people/QVSelectablePersonCell.h"

#include "core/GlobalData.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"

namespace quelto {

void QVSelectablePersonCell::showPerson(const std::string& name, const std::shared_ptr<QVUser>& user) {
    showRow(name, user ? user->icon_url : std::nullopt,
            UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
}

void QVSelectablePersonCell::setFriendSelected(bool selected) {
    friendSelected_ = selected;
    showChosenMark(selected);
}

void QVSelectablePersonCell::setFriendDisable(bool disable) {
    friendDisable_ = disable;
    if (disable) {
        showLockedMark();
    } else {
        setFriendSelected(friendSelected_);
    }
}

}  // namespace quelto
