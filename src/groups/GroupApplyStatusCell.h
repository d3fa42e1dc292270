#pragma once
// A row of the join-application list: the applicant's avatar and name (for the viewer's own
// application, the group's), the latest message of the application's thread, and a status
// button that approves a pending application of someone else. The row's status follows who
// the viewer is (getMemberStatus). The row hands its own application to its handlers, never
// a row number: the list may be reloaded between showing a row and a tap on it. Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVBaseView;
class QVBtn;
class QVGroupApplication;
class QVImageView;
class UILabel;

class GroupApplyStatusCell : public QVTableViewCell {
public:
    static constexpr double kHeight = 54;
    // The shown statuses.
    static constexpr std::int64_t kPending = 0;     // someone else's, waiting: can be approved
    static constexpr std::int64_t kAdded = 1;       // someone else's, approved
    static constexpr std::int64_t kApplying = 2;    // mine, waiting
    static constexpr std::int64_t kApproved = 3;    // mine, approved

    using ApplicationHandle = std::function<void(const std::shared_ptr<QVGroupApplication>& application)>;

    GroupApplyStatusCell(const char* reuseIdentifier, double tableViewWidth);
    ~GroupApplyStatusCell() override;

    void setApplication(std::shared_ptr<QVGroupApplication> application);
    const std::shared_ptr<QVGroupApplication>& application() const { return application_; }
    void setApproveHandle(ApplicationHandle handle) { approveHandle_ = std::move(handle); }
    void setAvatarAction(ApplicationHandle handle) { avatarAction_ = std::move(handle); }

    // Whether the application is the signed-in user's own.
    static bool isMine(const QVGroupApplication& application);
    std::int64_t getMemberStatus() const;
    virtual void updateStatusButton();

    void statusAction();
    void avatarTapAction();

    QVImageView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLable() const { return nameLable_.get(); }
    UILabel* reasonLable() const { return reasonLable_.get(); }
    QVBtn* statusButton() const { return statusButton_.get(); }

private:
    void setupViews();
    void updateUI();

    double tableViewWidth_;
    std::shared_ptr<QVGroupApplication> application_;
    ApplicationHandle approveHandle_;
    ApplicationHandle avatarAction_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVImageView> avatarView_;
    std::shared_ptr<UILabel> nameLable_;
    std::shared_ptr<UILabel> reasonLable_;
    std::shared_ptr<QVBtn> statusButton_;
};

}  // namespace quelto
