#pragma once
// The activities of all users.

#include "discover/FindActivitySummaryListViewController.h"

namespace quelto {

class FindActivityViewController : public FindActivitySummaryListViewController {
public:
    FindActivityViewController();
};

}  // namespace quelto
