#pragma once
// The shows (blogs) of all users.

#include "discover/FindPostCellListViewController.h"

namespace quelto {

class FindShowViewController : public FindPostCellListViewController {
public:
    FindShowViewController();
};

}  // namespace quelto
