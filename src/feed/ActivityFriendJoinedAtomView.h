#pragma once
// The friends-joined tile of one activity: its 16:9 picture filling the tile, with the title
// and the number of the user's friends who joined laid over its foot. Built once for the frame
// it is made with. Main thread only.

#include <memory>

#include "feed/QVActivityTileView.h"
#include "ui/UILabel.h"

namespace quelto {

class ActivityFriendJoinedAtomView : public QVActivityTileView {
public:
    explicit ActivityFriendJoinedAtomView(CGRect frame);

    void setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) override;

    UILabel* activityNameLable() const { return activityNameLable_.get(); }
    UILabel* friendCountLable() const { return friendCountLable_.get(); }

private:
    void setupUI();

    std::shared_ptr<UILabel> activityNameLable_;
    std::shared_ptr<UILabel> friendCountLable_;
};

}  // namespace quelto
