#pragma once
// The votes of all users.

#include "discover/FindPostCellListViewController.h"

namespace quelto {

class FindVoteViewController : public FindPostCellListViewController {
public:
    FindVoteViewController();
};

}  // namespace quelto
