#pragma once
// The home tab's card of area 2: the first of the user's activities about to start, as an
// activity card with a countdown, under a header with the more button. Built once; later data
// only changes its activity. Main thread only.

#include <memory>

#include "activities/ActivityAlertAtomView.h"
#include "home/HomeAreaCard.h"

namespace quelto {

class HomeActivityAlertView : public HomeAreaCard {
public:
    static constexpr double kHeight = 176;

    explicit HomeActivityAlertView(CGRect frame);

    void setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom);

    ActivityAlertAtomView* alertView() const { return alertView_.get(); }
    UILabel* headerLable() const { return headerLable_.get(); }

private:
    void setupUI();

    std::shared_ptr<UILabel> headerLable_;
    std::shared_ptr<ActivityAlertAtomView> alertView_;
};

}  // namespace quelto
