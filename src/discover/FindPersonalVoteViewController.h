#pragma once
// The votes of one user.
// The opener sets the user before the list's view loads.

#include "discover/FindPostCellListViewController.h"

namespace quelto {

class FindPersonalVoteViewController : public FindPostCellListViewController {
public:
    FindPersonalVoteViewController();

    using FindBaseListViewController::setUser;
    using FindBaseListViewController::user;
};

}  // namespace quelto
