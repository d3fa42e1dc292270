#pragma once
// The matches of the followed accounts' search, laid over their list while the user searches:
// account rows without the disclosure mark. Main thread only.

#include <memory>

#include "people/OfficialAccountCell.h"
#include "people/QVSearchResultsView.h"
#include "people/QVUser.h"

namespace quelto {

class OfficialAccountsSearchView : public QVSearchResultsView<QVUser, OfficialAccountCell> {
public:
    explicit OfficialAccountsSearchView(CGRect frame);
    ~OfficialAccountsSearchView() override;

protected:
    void showRecord(OfficialAccountCell& cell, const std::shared_ptr<QVUser>& account) override;
};

}  // namespace quelto
