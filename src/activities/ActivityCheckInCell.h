#pragma once
// A card of the check-in rounds list: the round's title, when it was opened, whether the
// signed-in user has checked in, and a badge at the right edge saying whether the round is
// still open. The card follows its round (the object the round's page and the check-in screens
// change): a change of `status` or `isCheckedIn` heard on any thread is redrawn on the main
// queue while the card still shows that round. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class CAShapeLayer;
class QVActivityCheckIn;
class QVBaseView;
class UILabel;
class UITextField;

class ActivityCheckInCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ActivityCheckInCell";
    static constexpr double kRowHeight = 100;
    static constexpr double kBadgeWidth = 90;
    static constexpr double kBadgeHeight = 36;

    ActivityCheckInCell();
    ~ActivityCheckInCell() override;

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }

    // Shows the round and follows its state.
    void setCheckInAtom(std::shared_ptr<QVActivityCheckIn> round);
    const std::shared_ptr<QVActivityCheckIn>& checkInAtom() const { return checkInAtom_; }
    void updateUI();
    void updateCellText();

    UILabel* checkinLable() const { return checkinLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    UILabel* memberCheckinStatusLable() const { return memberCheckinStatusLable_.get(); }
    UITextField* checkinStatusTextField() const { return checkinStatusTextField_.get(); }
    // The badge's fill, rounded on its left side only.
    CAShapeLayer* badgeShape() const { return badgeShape_.get(); }

private:
    std::shared_ptr<QVActivityCheckIn> checkInAtom_;
    double tableViewWidth_ = 0;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<UILabel> checkinLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> memberCheckinStatusLable_;
    std::shared_ptr<UITextField> checkinStatusTextField_;
    std::shared_ptr<CAShapeLayer> badgeShape_;
    // Moves on with every round shown, so a redraw asked for an earlier one is dropped.
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
