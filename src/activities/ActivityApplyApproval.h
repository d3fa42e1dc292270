#pragma once
// The approve button of an application row, as the lists that show applications share it. The
// list finds the application its row showed as it holds it now; the approval is sent only
// while that one is still pending. The list is held weakly while the request runs: on success
// its rows show the approval at once and it is read again, on failure the person is told. Main
// thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "activities/QVActivityRemind.h"

namespace quelto {

class ActivityApplyApproval {
public:
    using List = QVBaseTableViewController<QVActivityRemind>;

    // `held` is the application as `list` holds it now, or null when it holds it no more.
    static void approve(List& list, const std::shared_ptr<QVActivityRemind>& held);
};

}  // namespace quelto
