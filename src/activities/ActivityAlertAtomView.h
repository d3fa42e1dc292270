#pragma once
// The card of one activity about to start: its first picture (or a default one) with how many
// joined over its shaded lower edge, its title, a tip and a countdown to its start. The whole
// card is one tap that hands the activity to the host (off inside a list row). Laid out once
// for the frame it is made with; the countdown's timer is the card's and stops when the card
// goes. Main thread only.

#include <functional>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVCountDownView.h"
#include "feed/QVActivityTileView.h"
#include "ui/UILabel.h"

namespace quelto {

class ActivityAlertAtomView : public QVActivityTileView {
public:
    explicit ActivityAlertAtomView(CGRect frame);

    // Shows the activity and counts down to its start (zeros when it has none that reads).
    void setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) override;

    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* countLable() const { return countLable_.get(); }
    UILabel* tipLable() const { return tipLable_.get(); }
    QVBaseView* joinCountLableBGView() const { return joinCountLableBGView_.get(); }
    QVCountDownView* countDownView() const { return countDownView_.get(); }

private:
    void setupUI();

    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> countLable_;
    std::shared_ptr<UILabel> tipLable_;
    std::shared_ptr<QVBaseView> joinCountLableBGView_;
    std::shared_ptr<QVCountDownView> countDownView_;
};

}  // namespace quelto
