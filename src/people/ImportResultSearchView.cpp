/*
 * Shows the matches of a search in rows that pass invite, approve and avatar taps to handlers set
 * by the owner. Each row gets the handlers as it is filled, so they must be set before rows are
 * shown. Status changes are written into the listed records, then the table is redrawn.
 */
#include "people/ImportResultSearchView.h"

#include <algorithm>

#include "foundation/Log.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UITableView.h"

namespace quelto {

ImportResultSearchView::ImportResultSearchView(CGRect frame) : QVSearchResultsView(frame) {
    setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    tableView()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    // The rows draw their own lines.
    tableView()->separatorStyle = UITableViewCellSeparatorStyle::None;
}

ImportResultSearchView::~ImportResultSearchView() { debugLog("the import's search results go"); }

// People are matched by user id, so `changed` may be a different object from the listed record.
// Without user info nothing is copied.
void ImportResultSearchView::copyStatus(const Records& records, const QVFriend& changed) {
    if (!changed.friend_info) {
        return;
    }
    const auto same = std::find_if(records.begin(), records.end(), [&](const std::shared_ptr<QVFriend>& record) {
        return record && record->friend_info && record->friend_info->id == changed.friend_info->id;
    });
    if (same != records.end()) {
        (*same)->status = changed.status;
    }
}

void ImportResultSearchView::updateFriendData(const QVFriend& changed) {
    copyStatus(resultArray(), changed);
    reloadTableView();
}

void ImportResultSearchView::showRecord(ImportFriendStatusCell& cell, const std::shared_ptr<QVFriend>& record) {
    cell.inviteRecordHandle = inviteHandle_;
    cell.approveRecordHandle = approveHandle_;
    // Captures this row's record, so it is renewed at every fill; null stands in for the cell.
    cell.avatarAction = [this, record](const std::shared_ptr<QVUser>&) {
        if (selectHandle()) {
            selectHandle()(nullptr, record);
        }
    };
    cell.setFriend(record);
}

}  // namespace quelto
