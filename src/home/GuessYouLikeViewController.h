#pragma once
// The activities recommended to the user, behind the home tab's guess-you-like area.

#include "home/HomeActivityListViewController.h"

namespace quelto {

class GuessYouLikeViewController : public HomeActivityListViewController {
public:
    static constexpr const char* kRelationKey = "HOME_PAGE_GUESS_LIKE_ACTIVITY_RELATION_KEY";

    GuessYouLikeViewController();
};

}  // namespace quelto
