/*
 * Fills result rows one at a time: the friend goes into the cell first, then the owner's handle,
 * when one is set, marks that same cell.
 */
#include "people/ChooseContactSearchView.h"

#include "foundation/Log.h"
#include "people/QVFriend.h"

namespace quelto {

ChooseContactSearchView::ChooseContactSearchView(CGRect frame) : QVSearchResultsView(frame) {}

ChooseContactSearchView::~ChooseContactSearchView() { debugLog("the search results go"); }

void ChooseContactSearchView::showRecord(ChooseContactsCell& cell, const std::shared_ptr<QVFriend>& record) {
    cell.setFriend(record);
    if (updateHandle_) {
        updateHandle_(&cell, record);
    }
}

}  // namespace quelto
