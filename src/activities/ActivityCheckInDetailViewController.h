#pragma once
// One check-in round's page: its title, how many members have and have not checked in, and
// the members sixteen at a time with the state of each. The round's author also sees the
// round's code and a QR button for its card and, while the round is open, a stop button;
// another member sees a check-in button while the round is open and they have not checked in.
// Each time the page comes into view a stamp falls over it: closed, or checked in.
//
// The round is the opener's object (the rounds list's card, an alert's round): the page closes
// it in place, and the member's check-in screens mark it checked in, so the opener sees the
// change. Whether the viewer is the author is worked out afresh at every use. The members and
// counts change on the main thread only, right before the table reloads; the stamp and the
// observations end with the page. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVActivityCheckInMemberListResponse.h"

namespace quelto {

class KDAlertView;
class QVBaseView;
class QVImageView;
class UILabel;

class ActivityCheckInDetailViewController : public QVBaseTableViewController<QVActivityCheckInMember> {
public:
    static constexpr int kPageSize = 16;
    static constexpr double kHeaderHeight = 110;
    static constexpr double kStampSeconds = 0.8;

    ActivityCheckInDetailViewController();
    ~ActivityCheckInDetailViewController() override;

    void setAtom(std::shared_ptr<QVActivityCheckIn> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVActivityCheckIn>& atom() const { return atom_; }
    // Opened right after the round was launched: back returns to the rounds list.
    void setPopToCheckInViewController(bool pop) { popToCheckInViewController_ = pop; }
    bool popToCheckInViewController() const { return popToCheckInViewController_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setupUI() override;
    void cancelAction() override;

    void sendGetFirstPageDataCommand() override { sendGetCheckInMembersCommand(); }
    void sendGetNextPageDataCommand() override { sendGetNextPageCheckInMembersCommand(); }
    void sendGetCheckInMembersCommand();
    void sendGetNextPageCheckInMembersCommand();
    void sendStopCheckInCommand();

    bool isAuthor() const;
    void updateCheckNumTitle();
    void updateToCheckInStopState(bool animated);
    void updateMemberCheckInState(bool animated);
    void showStampEffect(const std::shared_ptr<UIImage>& image);
    void stampEffectFinish();
    // The signed-in user's check-in, made from this page, counted and shown.
    void updateMemeberCheckInToSucceed();

    void stopCheckinAction();
    void qrCodeAction();
    void checkinAction();

    std::int32_t totalSignNum() const { return totalSignNum_; }
    std::shared_ptr<UIView> getHeaderView() override { return headerView_; }
    UILabel* checkNumTitle() const { return checkNumTitle_.get(); }
    QVBtn* stopCheckInBtn() const { return stopCheckInBtn_.get(); }
    QVBtn* qrBtn() const { return qrBtn_.get(); }
    UILabel* checkInCodeTitle() const { return checkInCodeTitle_.get(); }
    QVBtn* checkInBtn() const { return checkInBtn_.get(); }
    // The stamp on show, if any.
    QVImageView* stampImageView() const { return stampImageView_.get(); }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) override { return false; }

private:
    void setupNav();
    void setupHeaderView();
    void setupAuthorHeader(QVBaseView& box, double width);
    void setupMemberHeader(QVBaseView& box, double width);
    void sendPage(const std::string& url, bool first);
    void takeCounts(std::optional<std::int64_t> count, std::optional<std::int64_t> signedCount);
    void stopAnswered(bool success);
    void showStamp(const char* nameKey);

    std::shared_ptr<QVActivityCheckIn> atom_;
    bool popToCheckInViewController_ = false;
    std::int32_t totalSignNum_ = 0;
    std::shared_ptr<QVBaseView> headerView_;
    std::shared_ptr<UILabel> checkNumTitle_;
    std::shared_ptr<QVBtn> stopCheckInBtn_;
    std::shared_ptr<QVBtn> qrBtn_;
    std::shared_ptr<UILabel> checkInCodeTitle_;
    std::shared_ptr<QVBtn> checkInBtn_;
    std::shared_ptr<QVImageView> stampImageView_;
    std::unique_ptr<KDAlertView> stopAlert_;
};

}  // namespace quelto
