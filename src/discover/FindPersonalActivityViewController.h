#pragma once
// The activities of one user.
// The opener sets the user before the list's view loads.

#include "discover/FindActivitySummaryListViewController.h"

namespace quelto {

class FindPersonalActivityViewController : public FindActivitySummaryListViewController {
public:
    FindPersonalActivityViewController();

    using FindBaseListViewController::setUser;
    using FindBaseListViewController::user;
};

}  // namespace quelto
