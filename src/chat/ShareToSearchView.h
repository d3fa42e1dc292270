#pragma once
// The search results of the share-to-chat chooser, laid over its list while the user
// searches: conversation rows (SharetoViewCell). Main thread only.

#include <memory>

#include "chat/SharetoViewCell.h"
#include "people/QVSearchResultsView.h"

namespace quelto {

class QVConversation;

class ShareToSearchView : public QVSearchResultsView<QVConversation, SharetoViewCell> {
public:
    explicit ShareToSearchView(CGRect frame);
    ~ShareToSearchView() override;

protected:
    void showRecord(SharetoViewCell& cell, const std::shared_ptr<QVConversation>& conversation) override;
};

}  // namespace quelto
