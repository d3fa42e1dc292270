#pragma once
// A row of the activity alerts list for every kind of alert but an application: a title (the
// person the alert is about, the activity, or "活动提醒"), the day it came, a detail whose part
// naming the activity or the code is highlighted, a reason for a deletion or cancellation, and
// the person's avatar or the alerts' icon. The texts and heights are class functions of the
// alert and the table's width, so the list sizes rows without cells. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/NSAttributedString.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class QVActivityRemind;
class QVAvatarView;
class QVBaseView;
class QVUser;
class UILabel;

class ActivityCell : public UITableViewCell {
public:
    using AvatarAction = std::function<void(const std::shared_ptr<QVUser>&)>;

    static constexpr const char* kReuseIdentifier = "ActivityCell";
    static constexpr double kMinHeight = 52;

    explicit ActivityCell(UITableViewCellStyle style = UITableViewCellStyle::Subtitle,
                          std::string reuseIdentifier = kReuseIdentifier);

    // The texts of an alert's row.
    static std::string getCellTitle(const QVActivityRemind& remind);
    static std::string getCellTime(const QVActivityRemind& remind);
    static NSAttributedString getCellDetail(const QVActivityRemind& remind);
    static std::optional<std::string> getCellReason(const QVActivityRemind& remind);
    // The time left until a start reminder's activity starts; none within its last minute.
    static std::optional<std::string> getActivityAlertTime(const QVActivityRemind& remind);

    // Sizes in a table `maxWidth` wide, each side raised to a whole point.
    static CGSize computeTimeSize(const QVActivityRemind& remind, double maxWidth);
    static CGSize computeTitleSize(const QVActivityRemind& remind, double maxWidth);
    static CGSize computeDetailSize(const QVActivityRemind& remind, double maxWidth);
    static CGSize computeReasonSize(const QVActivityRemind& remind, double maxWidth);
    // The row's height: its texts with their gaps, at least kMinHeight.
    static double computeActivityHeight(const QVActivityRemind& remind, double maxWidth);

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    void setAvatarAction(AvatarAction action) { avatarAction_ = std::move(action); }

    // Shows the alert: the row is laid out for it.
    void setRemind(std::shared_ptr<QVActivityRemind> remind);
    const std::shared_ptr<QVActivityRemind>& remindAtom() const { return remindAtom_; }
    void updateUI();
    void updateAvatar();
    // The avatar action with the alert's sender, when the row has both.
    void avatarClickAction();

    QVBaseView* containView() const { return containView_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    UILabel* detailLable() const { return detailLable_.get(); }
    UILabel* reasonLable() const { return reasonLable_.get(); }
    QVAvatarView* avatarView() const { return avatarView_.get(); }

private:
    void makeViews();

    std::shared_ptr<QVActivityRemind> remindAtom_;
    double tableViewWidth_ = 0;
    AvatarAction avatarAction_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVBaseView> spLineView_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> detailLable_;
    std::shared_ptr<UILabel> reasonLable_;
    std::shared_ptr<QVAvatarView> avatarView_;
};

}  // namespace quelto
