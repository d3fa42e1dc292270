#pragma once
// The check-in rounds of one activity, sixteen at a time, newest first, each a card with its
// state (ActivityCheckInCell); a card opens the round's page. The activity's author has a
// new-round button in the bar while the activity has not ended. Only one round may be open at
// a time: with one open the author is asked first, that round is closed on the server, and only
// then does the new-round screen open.
//
// The rounds are the objects the round's page and the check-in screens change, so the cards
// follow those changes without a reload. The list changes on the main thread only, right before
// the table reloads. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "publishing/QVActivityCheckIn.h"

namespace quelto {

class KDAlertView;
class QVPublishAtom;

class ActivityCheckInViewController : public QVBaseTableViewController<QVActivityCheckIn> {
public:
    static constexpr int kPageSize = 16;

    // The activity's rounds, pushed on `navigation` when the activity has started or ended;
    // otherwise the toast that it is too early.
    static void open(UINavigationController* navigation, const std::shared_ptr<QVPublishAtom>& activity);

    ActivityCheckInViewController();
    ~ActivityCheckInViewController() override;

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    void viewDidLoad() override;
    void setupUI() override;

    void sendGetFirstPageDataCommand() override { sendGetCheckInAtomsCommand(); }
    void sendGetNextPageDataCommand() override { sendGetNextPageCheckInAtomsCommand(); }
    void sendGetCheckInAtomsCommand();
    void sendGetNextPageCheckInAtomsCommand();

    // The author's new round: asks first while a round is open.
    void lanuchCheckinAction();
    // The first round of the list that is still open, if any.
    std::shared_ptr<QVActivityCheckIn> getCheckInProgress() const;
    void closeInProgressCheckIn();

    // None for anyone but the author, and when the activity had ended when the page was built.
    QVBtn* lanuchCheckBtn() const { return lanuchCheckBtn_.get(); }

    std::size_t numberOfSectionsInTableView(UITableView* tableView) override;
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;

private:
    void sendPage(const std::string& url, bool first);
    void pushNewCheckIn();
    void stopAnswered(bool success);

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVBtn> lanuchCheckBtn_;
    std::unique_ptr<KDAlertView> closeAlert_;
};

}  // namespace quelto
