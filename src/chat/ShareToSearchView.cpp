/*
 * Fills a row of the share search results by handing the found conversation to the row's cell.
 */
#include "chat/ShareToSearchView.h"

#include "chat/QVConversation.h"

namespace quelto {

ShareToSearchView::ShareToSearchView(CGRect frame) : QVSearchResultsView(frame) {}

ShareToSearchView::~ShareToSearchView() = default;

void ShareToSearchView::showRecord(SharetoViewCell& cell, const std::shared_ptr<QVConversation>& conversation) {
    cell.setConversation(conversation);
}

}  // namespace quelto
