#pragma once
// The full list behind the home tab's about-to-start area: the user's activities about to
// start, eight to a page, each a card counting down to its start. Stored under its relation
// key and refreshed by the feed's rules; an activity the user just published goes to the top.

#include "home/HomeActivityListViewController.h"

namespace quelto {

class ActivityAlertViewController : public HomeActivityListViewController {
public:
    static constexpr const char* kRelationKey = "HOME_PAGE_ACTIVITY_ABOUT_TO_KEY";

    ActivityAlertViewController();

protected:
    // Unlike the other lists behind the home tab, this one takes a new activity of the user's.
    bool acceptsSentPost(const QVPublishAtom& atom) const override;
};

}  // namespace quelto
