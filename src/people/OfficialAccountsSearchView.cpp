/*
 * Ties the shared search results view to the account row: a match is shown by handing its record
 * to the cell.
 */
#include "people/OfficialAccountsSearchView.h"

#include "foundation/Log.h"

namespace quelto {

OfficialAccountsSearchView::OfficialAccountsSearchView(CGRect frame) : QVSearchResultsView(frame) {}

OfficialAccountsSearchView::~OfficialAccountsSearchView() { logFunctionAndLine(); }

void OfficialAccountsSearchView::showRecord(OfficialAccountCell& cell, const std::shared_ptr<QVUser>& account) {
    cell.setUser(account);
}

}  // namespace quelto
