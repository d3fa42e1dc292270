#pragma once
// What the app's lists share in their look: the pull-to-refresh control in the app's green
// with its three texts, and the title of an empty list with its white shadow. Main thread only.

#include <string>

#include "ui/NSAttributedString.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

class UIScrollView;

class QVListLook {
public:
    // A pull-to-refresh over `scrollView`: "PULL_REFRESH_STOP", "PULL_REFRESH_TRIGGER" and
    // "PULL_REFRESH_ING", text and arrow in the app's green, on `background`.
    static PullToRefreshView* attachPullToRefresh(UIScrollView* scrollView, PullToRefreshView::ActionHandler handler,
                                                  const UIColor& background);
    // The key's text in `font` and `color`, with a white shadow 1 pt right and down.
    static NSAttributedString emptyTitle(const std::string& key, const UIFont& font, const UIColor& color);
};

}  // namespace quelto
