#pragma once
// The discover lists of votes and shows: every row a feed cell of the post's kind, sized by the
// cell's class operations (the full text while the user expanded it), and the row actions the
// cells hand up: the author's home page, share, expand or collapse, the post's activity, the
// map, inviting friends, resending or dropping a failed post, and redrawing after a vote. Each
// action holds the list weakly, so one that comes after the list went does nothing.

#include <memory>

#include "discover/FindBaseListViewController.h"
#include "feed/QVCellCard.h"

namespace quelto {

class UINavigationController;

class FindPostCellListViewController : public FindBaseListViewController {
public:
    using FindBaseListViewController::FindBaseListViewController;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                           NSIndexPath indexPath) override;

    // The row actions.
    void avatarActionFromPublish(const std::shared_ptr<QVPublishAtom>& atom);
    void retrySendPublishFailedAtom(const std::shared_ptr<QVPublishAtom>& atom);
    // Drops a failed post from the send queue and from the list, in every discover list.
    void deletePublishFailedAtom(const std::shared_ptr<QVPublishAtom>& atom);
    void inviteFriendsToActivity(const std::shared_ptr<QVPublishAtom>& activity);
    void shareAction(const std::shared_ptr<QVPublishAtom>& atom);
    void showDetailAction(const std::shared_ptr<QVPublishAtom>& atom);
    void showActivityDetailAction(const std::shared_ptr<QVPublishAtom>& activity);
    void locationAction(const std::shared_ptr<QVPublishAtom>& activity);

    // The oldest open home page of the post's author; the newest open page of the activity.
    UIViewController* findPushHomeTarget(const std::shared_ptr<QVPublishAtom>& atom);
    UIViewController* findActivityDetailTarget(const std::shared_ptr<QVPublishAtom>& activity);
    void chooseShareToAction(const std::shared_ptr<QVPublishAtom>& atom);
    UINavigationController* getNavigationController() const { return navigationController(); }

protected:
    // Whether rows leave out the notices of activities.
    virtual bool hidesNotices() const { return true; }
    std::function<void(QVPublishAtom&)> rowMeasure() const override;
    // Rows are measured as they come into sight; until then each stands at the height its post
    // was last measured at (ahead, as its page was read).
    void didBuildTable() override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;

private:
    // How a collapsed row is sized in a table `width` wide.
    AtomHeightParam rowHeightParam(double width) const;
    void setRowActions(QVCellCard& cell);
    // Rows come into sight one after another as the list scrolls, either way: the posts of the
    // next two rows on each side of `row` get their memory asked for (QVPublishAtom::prefetchRecord).
    void prefetchRowsAround(std::size_t row) const;
    void redrawAfterVote(const std::shared_ptr<QVPublishAtom>& atom);
    // A cell's block that runs `action` on this list while it lives.
    QVCellCard::PostHandle listAction(
        void (FindPostCellListViewController::*action)(const std::shared_ptr<QVPublishAtom>&));
};

}  // namespace quelto
