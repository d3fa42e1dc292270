#pragma once
// The home tab's card of area 8: the activities the user's friends joined as a sideways strip
// of 16:9 tiles under a header with the more button. Rebuilt on every update. Main thread only.

#include <memory>
#include <vector>

#include "home/HomeAreaCard.h"
#include "ui/UIScrollView.h"

namespace quelto {

class HomeActivityFriendJoinedView : public HomeAreaCard {
public:
    static constexpr double kHeight = 180;

    explicit HomeActivityFriendJoinedView(CGRect frame);

    void update(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);

    UIScrollView* activityScrollView() const { return activityScrollView_.get(); }
    const std::vector<std::shared_ptr<QVPublishAtom>>& activityArray() const { return activityArray_; }

private:
    void setupUI();

    std::shared_ptr<UIScrollView> activityScrollView_;
    std::vector<std::shared_ptr<QVPublishAtom>> activityArray_;
};

}  // namespace quelto
