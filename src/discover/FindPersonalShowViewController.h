#pragma once
// The shows (blogs) of one user, the signed-in user's own included, always asked for by the
// user's id.
// The opener sets the user before the list's view loads.

#include "discover/FindPostCellListViewController.h"

namespace quelto {

class FindPersonalShowViewController : public FindPostCellListViewController {
public:
    FindPersonalShowViewController();

    using FindBaseListViewController::setUser;
    using FindBaseListViewController::user;
};

}  // namespace quelto
