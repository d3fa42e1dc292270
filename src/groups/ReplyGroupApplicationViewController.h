#pragma once
// One join application as a short conversation: who applied (the group, for the viewer's own
// application), the latest three messages of its thread, a reply button and, for a pending
// application of someone else, an approve button. The thread is read once, at opening; a
// reply the service took is added on this screen. A reply that did not go out is said so and
// its text is kept for the next try. An approval tells the list underneath and closes.
//
// Threads: main thread only; request results hold the screen weakly. The list that opened the
// screen is told through a weak reference: it lies below in the stack and outlives it.

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class ArrpoveResultDelegate;
class KDAlertView;
class QVGroupApplication;
class QVGroupApplyComment;
class RuvuGroupDetailCell;
class UITableView;

class ReplyGroupApplicationViewController : public QVViewController,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate {
public:
    enum RowKind : int { kApproveRow = 0, kThreadRow = 1, kApplicantRow = 2, kSeparatorRow = 3, kPointerRow = 4 };
    static constexpr std::size_t kShownLines = 3;
    static constexpr std::size_t kReplyMaxLength = 20;
    static constexpr double kSlotHeight = 52;

    void setApplication(std::shared_ptr<QVGroupApplication> application) { application_ = std::move(application); }
    void setApproveResultDelegate(std::weak_ptr<ArrpoveResultDelegate> delegate) {
        approveResultDelegate_ = std::move(delegate);
    }

    ReplyGroupApplicationViewController();
    ~ReplyGroupApplicationViewController() override;

    void viewDidLoad() override;

    void getApplyCommentDetail();
    // The thread's lines, "nickname:text", oldest first.
    static std::vector<std::string> threadLinesOf(const QVGroupApplyComment& detail);
    void updateDetail();
    void initTableViewData();
    void replayApplication();
    std::string getReplayTitle() const;
    void replyApplyComment(const std::string& text);
    void reloadChatTableView(const std::string& text);
    void approveAction();
    void showAvatarAction();

    const std::vector<std::string>& threadLines() const { return threadLines_; }
    const std::vector<int>& rows() const { return rows_; }
    UITableView* tableView() const { return tableView_.get(); }
    KDAlertView* replyDialog() const { return stAlertView_.get(); }
    // The text of a reply that did not go out, offered again.
    const std::string& unsentReply() const { return unsentReply_; }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    std::weak_ptr<ReplyGroupApplicationViewController> weakSelf();
    bool isMine() const;
    void keepLatestLines();
    void initApproveCell(RuvuGroupDetailCell& cell);
    void initChatCell(RuvuGroupDetailCell& cell);
    void initApplyerCell(RuvuGroupDetailCell& cell);
    void initSPLineCell(RuvuGroupDetailCell& cell);
    void initBlankCell(RuvuGroupDetailCell& cell);

    std::shared_ptr<QVGroupApplication> application_;
    std::weak_ptr<ArrpoveResultDelegate> approveResultDelegate_;
    std::unique_ptr<KDAlertView> stAlertView_;
    std::vector<std::string> threadLines_;
    std::vector<int> rows_;
    std::string unsentReply_;
    std::shared_ptr<UITableView> tableView_;
};

}  // namespace quelto
