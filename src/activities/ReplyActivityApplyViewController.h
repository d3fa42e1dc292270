#pragma once
// The page of one application to join an activity: the other party (a tap opens their home
// page), the activity applied for (a tap opens its page), the last three replies exchanged
// about the application with the reply button, and for the activity's author the approve
// button (or, once enrolment has closed, a line saying so).
//
// The replies are read once on opening; the page has no rows until they arrived. A reply and
// the approval go through QVActivityRemindManager; an approval closes the page after telling
// the opener's delegate. The request and the prompt hold the page weakly. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "activities/ArrpoveResultDelegate.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class KDAlertView;
class QVActivityRemind;
class QVUser;
class UITableView;

class ReplyActivityApplyViewController : public QVViewController,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate {
public:
    // The page's rows, top to bottom: 3 2 3 4 1, and 0 for the activity's author.
    enum RowType : std::int32_t { kApproveRow = 0, kChatRow = 1, kApplicantRow = 2, kLineRow = 3, kGapRow = 4 };
    static constexpr std::size_t kMaxChatLines = 3;
    static constexpr std::int64_t kMaxReplyLength = 20;

    ReplyActivityApplyViewController();
    ~ReplyActivityApplyViewController() override;

    void setApplication(std::shared_ptr<QVActivityRemind> application) { application_ = std::move(application); }
    const std::shared_ptr<QVActivityRemind>& application() const { return application_; }
    // Told once after an approval on this page, before it closes; held weakly.
    void setApproveResultDelegate(std::weak_ptr<ArrpoveResultDelegate> delegate) {
        approveResultDelegate_ = std::move(delegate);
    }

    void viewDidLoad() override;

    // The rows and the shown replies, once the replies arrived.
    const std::vector<std::int32_t>& profileArray() const { return profileArray_; }
    const std::vector<std::string>& chatLineArray() const { return chatLineArray_; }
    UITableView* chatTableView() const { return chatTableView_.get(); }
    KDAlertView* stAlertView() const { return stAlertView_.get(); }

    // The reply prompt's placeholder: "回复" and the applicant's name, or nothing.
    std::string getReplayTitle() const;
    void replayApplication();
    void replyApplyComment(const std::string& text);
    void approveAction();
    void showActivity();
    void showAvatarAction();

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    std::weak_ptr<ReplyActivityApplyViewController> weakSelf();
    void setupUI();
    void getApplyCommentDetail();
    void updateDetail();
    void reloadChatTableView(const std::string& text);
    bool viewerOwnsActivity() const;
    double chatRowHeight() const;

    void initSPLineCell(UITableViewCell& cell);
    void initApplyerCell(UITableViewCell& cell);
    void initBlankCell(UITableViewCell& cell);
    void initChatCell(UITableViewCell& cell);
    void initApproveCell(UITableViewCell& cell);

    std::shared_ptr<QVActivityRemind> application_;
    std::weak_ptr<ArrpoveResultDelegate> approveResultDelegate_;
    std::unique_ptr<KDAlertView> stAlertView_;
    std::shared_ptr<UITableView> chatTableView_;
    std::vector<std::int32_t> profileArray_;
    std::vector<std::string> chatLineArray_;
};

}  // namespace quelto
