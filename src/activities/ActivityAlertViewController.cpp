/*
 * Sets up the shared home list for activities about to start: one constant gives the title, path,
 * storage key and row type, and the constructor passes it to the base class.
 */
#include "activities/ActivityAlertViewController.h"

#include "activities/ActivityAlertAtomCell.h"

namespace quelto {

namespace {

const HomeActivityListViewController::Kind kAboutToStartList{
    .titleKey = "HOME_PAGE_ALERT_WILL_START",
    .path = "/activity/start/",
    .relationKey = ActivityAlertViewController::kRelationKey,
    .rowIdentifier = ActivityAlertAtomCell::kReuseIdentifier,
    .makeRow = [](const char* identifier) -> std::shared_ptr<QVActivityTileCell> {
        return std::make_shared<ActivityAlertAtomCell>(UITableViewCellStyle::Subtitle, identifier);
    },
    .rowHeight = &ActivityAlertAtomCell::computeActivityAlertAtomCellAtomHeight,
};

}  // namespace

ActivityAlertViewController::ActivityAlertViewController() : HomeActivityListViewController(kAboutToStartList) {}

bool ActivityAlertViewController::acceptsSentPost(const QVPublishAtom& atom) const {
    // The qualified call goes straight to the publishing table's own rule and so passes over
    // HomeActivityListViewController's answer.
    return QVBasePublishTableViewController::acceptsSentPost(atom);
}

}  // namespace quelto
