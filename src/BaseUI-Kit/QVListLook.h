#pragma once
// What the app's lists share in their look: the pull-to-refresh control in the app's green
// with its three texts, the title of an empty list with its white shadow, the picture of an
// empty list of people and the word for a list that could not be read. Main thread only.

#include <memory>
#include <string>

#include "core/RestRule.h"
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
    // After a failed list request: when its answer could not be read (too large, or not the
    // list asked for), a toast says the list did not load ("RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL"),
    // so an empty or unchanged list is not taken for the answer. Other failures say nothing
    // here (no network has its own toast). Whether it said so.
    static bool tellUnreadList(const RestRule::Outcome& outcome);
};

}  // namespace quelto
