#pragma once
// The group picker's search results, laid over its list: group rows whose marks the owner sets
// as each row is shown (updateHandle); a tap is the owner's (selectHandle). Main thread only.

#include <functional>
#include <memory>

#include "groups/ChooseGroupCell.h"
#include "people/QVSearchResultsView.h"

namespace quelto {

class QVGroup;

class ChooseGroupSearchView : public QVSearchResultsView<QVGroup, ChooseGroupCell> {
public:
    using RowHandle = std::function<void(ChooseGroupCell* cell, const std::shared_ptr<QVGroup>& group)>;

    explicit ChooseGroupSearchView(CGRect frame) : QVSearchResultsView(frame) {}

    void setUpdateHandle(RowHandle handle) { updateHandle_ = std::move(handle); }

protected:
    void showRecord(ChooseGroupCell& cell, const std::shared_ptr<QVGroup>& group) override {
        cell.setGroup(group);
        if (updateHandle_) {
            updateHandle_(&cell, group);
        }
    }

private:
    RowHandle updateHandle_;
};

}  // namespace quelto
