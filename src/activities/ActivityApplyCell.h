#pragma once
// A row showing one application to join an activity, laid out for 54 pt: the other party's
// round avatar and name (the applicant for the activity's author, else the author, or "我"
// when the viewer applied), the day it was made, its message (or that enrolment has closed)
// and a status button titled by how the application shows to the viewer. Only a pending one
// (the author's to decide) makes the button the approve button. The alert layout adds under
// the name the line saying that the person applied to the activity, its title in brackets, and
// stands 6 pt lower, as the other alerts' rows start their texts (rowHeight gives each
// layout's row).
//
// The approve handle gets the application the row shows, never a row number: a list refilled
// meanwhile cannot turn a tap into the approval of another application. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/NSAttributedString.h"
#include "ui/UIFont.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class QVActivityRemind;
class QVBaseView;
class QVBtn;
class QVImageView;
class UILabel;

class ActivityApplyCell : public UITableViewCell {
public:
    using ApplicationHandle = std::function<void(const std::shared_ptr<QVActivityRemind>&)>;

    static constexpr double kRowHeight = 54;
    static constexpr double kRemindTopGap = 6;

    // The height of a row in the alert layout or the plain one.
    static constexpr double rowHeight(bool isRemindView) { return kRowHeight + (isRemindView ? kRemindTopGap : 0); }

    using UITableViewCell::UITableViewCell;

    // The text `key` then the application's activity title in brackets, highlighted.
    static NSAttributedString activityLineText(const QVActivityRemind& application, const char* key,
                                               const UIFont& font);
    // The day the application was made, local "yyyy-MM-dd"; empty without one.
    static std::string getCellTime(const QVActivityRemind& application);

    // Shows the application in the alert layout (`isRemindView`) or the plain one.
    void setApplication(std::shared_ptr<QVActivityRemind> application, bool isRemindView);
    const std::shared_ptr<QVActivityRemind>& application() const { return application_; }
    bool isRemindView() const { return isRemindView_; }

    void updateUI();
    void updateStatusButton();
    // The display state of the application for the signed-in user, asked afresh.
    std::int32_t getApplyStatus() const;
    // The status button: the approve handle with the application, only while it is pending.
    void statusAction();
    void avatarTapAction();

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    const ApplicationHandle& approveHandle() const { return approveHandle_; }
    void setApproveHandle(ApplicationHandle handle) { approveHandle_ = std::move(handle); }
    const ApplicationHandle& avatarAction() const { return avatarAction_; }
    void setAvatarAction(ApplicationHandle action) { avatarAction_ = std::move(action); }

    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    UILabel* applyLable() const { return applyLable_.get(); }
    UILabel* reasonLable() const { return reasonLable_.get(); }
    QVBtn* statusBtn() const { return statusBtn_.get(); }

private:
    void makeViews();
    void showPerson();

    std::shared_ptr<QVActivityRemind> application_;
    bool isRemindView_ = false;
    double tableViewWidth_ = 0;
    ApplicationHandle approveHandle_;
    ApplicationHandle avatarAction_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> applyLable_;
    std::shared_ptr<UILabel> reasonLable_;
    std::shared_ptr<QVBtn> statusBtn_;
    std::shared_ptr<QVBaseView> spLineView_;
};

}  // namespace quelto
