#pragma once
// What the app's lists share in their look: the pull-to-refresh control in the app's green
// with its three texts, the title of an empty list with its white shadow and the picture of an
// empty list of people. Main thread only.

#include <memory>
#include <string>

#include "ui/NSAttributedString.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

class UIImage;
class UIScrollView;

class QVListLook {
public:
    // A pull-to-refresh over `scrollView`: "PULL_REFRESH_STOP", "PULL_REFRESH_TRIGGER" and
    // "PULL_REFRESH_ING", text and arrow in the app's green, on `background`.
    static PullToRefreshView* attachPullToRefresh(UIScrollView* scrollView, PullToRefreshView::ActionHandler handler,
                                                  const UIColor& background);
    // The key's text in `font` and `color`, with a white shadow 1 pt right and down.
    static NSAttributedString emptyTitle(const std::string& key, const UIFont& font, const UIColor& color);
    // "no_publish_account", 80 pt square.
    static std::shared_ptr<UIImage> emptyPeopleImage();
};

}  // namespace quelto
