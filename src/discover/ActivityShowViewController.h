#pragma once
// The posts made inside one activity: its shows, votes and notices, newest first as the server
// pages them, with the activity's posts still in flight on top (a post the server already
// lists leaves the send queue instead) and their banners heading the table. Posts that arrive
// by broadcast join the list when their parent is the activity: a new notice goes first, any
// other new post right after the last notice. The list is not stored; it is pulled when the
// page opens and redrawn each time the page shows again. Rows are feed cells with notices shown
// and the row actions of the discover lists. Main thread only.

#include <cstdint>
#include <memory>

#include "discover/FindPostCellListViewController.h"

namespace quelto {

class ActionSheet;
class QVBtn;

class ActivityShowViewController : public FindPostCellListViewController {
public:
    ActivityShowViewController();

    // The activity whose posts are listed; set before the page is shown.
    void setAtom(std::shared_ptr<QVPublishAtom> activity) { activity_ = std::move(activity); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return activity_; }

    void viewDidLoad() override;
    std::shared_ptr<UIView> getHeaderView() override;
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;

    // Whether a broadcast post belongs to this activity.
    bool checkNeedHandlePublish(const QVPublishAtom& atom) const;
    // A post new to the list: a notice goes first, any other post right after the last notice.
    void addNewPublicAtom(const std::shared_ptr<QVPublishAtom>& atom);
    // The index of the last notice listed, or -1.
    std::int64_t getLastNoticeIndex() const;
    // The activity's posts in flight go on top, unless the list already holds them.
    void topPublishAtomInPublishing();

    void publishSucced(const std::shared_ptr<QVPublishAtom>& atom) override;

    // Rows add the pin sheet of the author's notices to the discover lists' row actions.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    // The pin sheet of a notice; the list is pulled again once the server pinned or unpinned it.
    void stickAction(const std::shared_ptr<QVPublishAtom>& atom);
    void sendStickCommand(const std::shared_ptr<QVPublishAtom>& atom);
    void sendCancelStickCommand(const std::shared_ptr<QVPublishAtom>& atom);
    ActionSheet* stickSheet() const;

    void plusAction();
    QVBtn* plusButton() const { return plusBtn_.get(); }

protected:
    std::string firstPageURL() const override;
    std::string relationKey() const override { return {}; }
    bool acceptsSentPost(const QVPublishAtom& atom) const override;
    void refreshOnAppear() override;
    void didMergeFirstPage() override;
    bool hidesNotices() const override { return false; }

private:
    void setupPlusButton();
    void observeActivityPosts();
    // Runs `change` with a broadcast post of this activity at the next turn of the main queue.
    void onActivityPost(const char* name,
                        void (ActivityShowViewController::*change)(const std::shared_ptr<QVPublishAtom>&));
    void updateFromBroadcast(const std::shared_ptr<QVPublishAtom>& atom);
    void newFromBroadcast(const std::shared_ptr<QVPublishAtom>& atom);
    void stickFromBroadcast(const std::shared_ptr<QVPublishAtom>& atom);
    void stick(const std::shared_ptr<QVPublishAtom>& atom, bool top);

    std::shared_ptr<QVPublishAtom> activity_;
    std::shared_ptr<QVBtn> plusBtn_;
    std::weak_ptr<ActionSheet> stickSheet_;
};

}  // namespace quelto
