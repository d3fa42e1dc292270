#pragma once
// The search-result overlay a people picker lays over its list while the user searches:
// friend rows (ChooseContactsCell). Its owner marks each row as it is configured, through
// updateHandle. Main thread only.

#include <functional>
#include <memory>

#include "people/ChooseContactsCell.h"
#include "people/QVSearchResultsView.h"

namespace quelto {

class QVFriend;

class ChooseContactSearchView : public QVSearchResultsView<QVFriend, ChooseContactsCell> {
public:
    using RowHandle = std::function<void(ChooseContactsCell* cell, const std::shared_ptr<QVFriend>& record)>;

    explicit ChooseContactSearchView(CGRect frame);
    ~ChooseContactSearchView() override;

    // Called as a row is configured, after it was given its friend.
    void setUpdateHandle(RowHandle handle) { updateHandle_ = std::move(handle); }

protected:
    void showRecord(ChooseContactsCell& cell, const std::shared_ptr<QVFriend>& record) override;

private:
    RowHandle updateHandle_;
};

}  // namespace quelto
