/*
 * Creates the platform's pull view on a scroll view, then sets its colours and its text for each
 * state. The caller gets a plain pointer to a control that the scroll view owns, so it must
 * neither delete it nor use it after the scroll view lets go.
 */
#include "BaseUI-Kit/QVPullToRefresh.h"

#include <utility>

#include "BaseUI-Kit/QVColors.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/PullToRefreshView.h"

namespace quelto {

PullToRefreshView* QVPullToRefresh::attach(UIScrollView* scrollView, std::function<void()> handler,
                                           const UIColor& background) {
    PullToRefreshView* pull = PullToRefreshView::attach(scrollView, std::move(handler));
    pull->setTextColor(QVColors::kAppGreen);
    pull->setArrowColor(QVColors::kAppGreen);
    pull->setBackgroundColor(background);
    pull->setTitle(NSLocalizedString("PULL_REFRESH_TRIGGER"), PullToRefreshView::State::Triggered);
    pull->setTitle(NSLocalizedString("PULL_REFRESH_ING"), PullToRefreshView::State::Loading);
    pull->setTitle(NSLocalizedString("PULL_REFRESH_STOP"), PullToRefreshView::State::Stopped);
    return pull;
}

}  // namespace quelto
