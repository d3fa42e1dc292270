#pragma once
// The popup that congratulates the user and offers the next steps for an activity: invite
// friends to it or share it. Kind 0 follows the user's newly published activity, kind 1 an
// enrolment. It only shows the texts and tells which button was pressed: inviting, sharing and
// closing are the opener's handles (a button without one does nothing), and each of them ends
// by dismissing the popup. The opener presents it over its own screen, which stays in sight
// behind a dimmed backdrop. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVBaseView;
class QVBtn;
class UILabel;

class ActivityShareGuideViewController : public QVViewController {
public:
    static constexpr std::uint64_t kAfterPublishing = 0;
    static constexpr std::uint64_t kAfterEnrolling = 1;

    using Handle = std::function<void()>;

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    void setActivityShareGuideType(std::uint64_t kind) { activityShareGuideType_ = kind; }
    std::uint64_t activityShareGuideType() const { return activityShareGuideType_; }
    void setInviteHandle(Handle handle) { inviteHandle_ = std::move(handle); }
    void setShareHandle(Handle handle) { shareHandle_ = std::move(handle); }
    void setCloseHandle(Handle handle) { closeHandle_ = std::move(handle); }

    void viewDidLoad() override;

    void closeAction();
    void inviteAction();
    void shareAction();

    QVBaseView* backgroundView() const { return backgroundView_.get(); }
    QVBaseView* containView() const { return containView_.get(); }
    QVBtn* closeBtn() const { return closeBtn_.get(); }
    UILabel* activityTitleLabel() const { return activityTitleLabel_.get(); }
    UILabel* activitySucceedTipLabel() const { return activitySucceedTipLabel_.get(); }
    UILabel* activityTipLabel() const { return activityTipLabel_.get(); }
    QVBtn* inviteBtn() const { return inviteBtn_.get(); }
    QVBtn* shareBtn() const { return shareBtn_.get(); }

private:
    // The panel and its parts, as the popup's layout has them.
    void buildViews();
    std::shared_ptr<QVBtn> actionButton(double y, const char* titleKey);
    static void run(const Handle& handle);

    std::shared_ptr<QVPublishAtom> atom_;
    std::uint64_t activityShareGuideType_ = kAfterPublishing;
    Handle inviteHandle_;
    Handle shareHandle_;
    Handle closeHandle_;

    std::shared_ptr<QVBaseView> backgroundView_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVBtn> closeBtn_;
    std::shared_ptr<UILabel> activityTitleLabel_;
    std::shared_ptr<UILabel> activitySucceedTipLabel_;
    std::shared_ptr<UILabel> activityTipLabel_;
    std::shared_ptr<QVBtn> inviteBtn_;
    std::shared_ptr<QVBtn> shareBtn_;
};

}  // namespace quelto
