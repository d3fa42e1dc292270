#pragma once
// The bulk follow offered right after a sign-up: the recommended official accounts, sixteen at
// a time, with the first three of the first page ticked; the done button follows every ticked
// account (at least three when three or more are listed) and the screen closes once every
// follow has answered, whether it succeeded or not. An empty list offers a button that closes
// the screen without following. The main screen presents it in a container of its own.
//
// The lists change on the main thread only. A run's follows are started one after another, in
// the order they were ticked, from a serial queue of the run's own ("com.quelto.follow.queue");
// they then run side by side, and the run's group closes the screen on the main thread when the
// last has answered. A screen already gone is left alone. Main thread only, but for the run.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "people/QVUser.h"

namespace quelto {

class DispatchGroup;
class DispatchQueue;

class RecommandOfficeAccountViewController : public QVBaseTableViewController<QVUser> {
public:
    static constexpr std::int64_t kPageSize = 16;
    static constexpr std::size_t kLeastChoice = 3;
    static constexpr double kFooterHeight = 62;
    static constexpr const char* kFollowQueueLabel = "com.quelto.follow.queue";

    RecommandOfficeAccountViewController();
    ~RecommandOfficeAccountViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void sendGetFirstPageDataCommand() override;
    void sendGetNextPageDataCommand() override;
    // Merges by id: a listed account takes the page's object in place, a new one is appended.
    void addAtoms(const std::vector<std::shared_ptr<QVUser>>& accounts);
    bool checkAtomSelected(const QVUser& account) const;
    // The choice after a first page: unlisted accounts dropped, then topped up to three.
    void initSelectArray();
    void chooseChangeAction(const std::shared_ptr<QVUser>& account, bool state);
    // The done bar, the first time the list holds an account.
    void adjustUI();
    void followAction();
    void cancelAction() override;

    // The table.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The empty list: the failure's picture and title, and the ignore button.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> buttonTitleForEmptyDataSetForState(UIScrollView* scrollView,
                                                                         unsigned state) override;
    void emptyDataSetDidTapButton(UIScrollView* scrollView) override;

    // For tests and the outline.
    const std::vector<std::shared_ptr<QVUser>>& selectArray() const { return selectArray_; }
    UIView* footerView() const { return footerView_.get(); }
    QVBtn* doneBtn() const { return doneBtn_.get(); }

private:
    std::weak_ptr<RecommandOfficeAccountViewController> weakSelf();
    void sendPage(const std::string& url, bool first);
    void receivePage(const std::shared_ptr<QVOfficialAccountsResponse>& answer, bool first);
    void pageFailed(bool first, bool transport);
    static void followOfficeAccount(const std::shared_ptr<QVUser>& account, const std::shared_ptr<DispatchGroup>& group);

    std::vector<std::shared_ptr<QVUser>> selectArray_;
    std::shared_ptr<UIView> footerView_;
    std::shared_ptr<QVBtn> doneBtn_;
    std::shared_ptr<DispatchGroup> follow_group_;
    std::shared_ptr<DispatchQueue> follow_queue_;
};

}  // namespace quelto
