#pragma once
// The member removal screen's search results, laid over its list: member rows whose marks the
// owner sets as each row is shown (updateHandle); a tap is the owner's (selectHandle). Main
// thread only.

#include <functional>
#include <memory>

#include "groups/ChooseMemberCell.h"
#include "people/QVSearchResultsView.h"

namespace quelto {

class QVGroupMember;

class ChooseMemberSearchView : public QVSearchResultsView<QVGroupMember, ChooseMemberCell> {
public:
    using RowHandle =
        std::function<void(ChooseMemberCell* cell, const std::shared_ptr<QVGroupMember>& member)>;

    explicit ChooseMemberSearchView(CGRect frame) : QVSearchResultsView(frame) {}

    void setUpdateHandle(RowHandle handle) { updateHandle_ = std::move(handle); }

protected:
    void showRecord(ChooseMemberCell& cell, const std::shared_ptr<QVGroupMember>& member) override {
        cell.setGroupMember(member);
        if (updateHandle_) {
            updateHandle_(&cell, member);
        }
    }

private:
    RowHandle updateHandle_;
};

}  // namespace quelto
