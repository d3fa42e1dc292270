#pragma once
// The search results of the address-book import, laid over its list while the user searches:
// matched contacts' rows (ImportFriendStatusCell) whose buttons and taps go to the owner.
// A relation changed meanwhile is copied into its own list (updateFriendData). Main thread only.

#include <memory>

#include "people/ImportFriendStatusCell.h"
#include "people/QVSearchResultsView.h"

namespace quelto {

class QVFriend;

class ImportResultSearchView : public QVSearchResultsView<QVFriend, ImportFriendStatusCell> {
public:
    using RecordHandle = ImportFriendStatusCell::RecordHandle;

    explicit ImportResultSearchView(CGRect frame);
    ~ImportResultSearchView() override;

    void setInviteHandle(RecordHandle handle) { inviteHandle_ = std::move(handle); }
    void setApproveHandle(RecordHandle handle) { approveHandle_ = std::move(handle); }

    // The first shown record of the same person takes `changed`'s status; the rows show it.
    void updateFriendData(const QVFriend& changed);
    // The first of `records` of the same person as `changed` takes its status.
    static void copyStatus(const Records& records, const QVFriend& changed);

protected:
    void showRecord(ImportFriendStatusCell& cell, const std::shared_ptr<QVFriend>& record) override;

private:
    RecordHandle inviteHandle_;
    RecordHandle approveHandle_;
};

}  // namespace quelto
