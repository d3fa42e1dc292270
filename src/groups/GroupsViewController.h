#pragma once
// The chat groups the signed-in user belongs to, in letter sections by the pinyin of their
// names, with a local search, a header row that leads to the join applications (with a red
// point while any wait) and a button that starts a new chat or group. The list is the people
// manager's cache; the screen only asks the manager to refresh it (by a pull, or at once when
// the cache is empty) and follows its group count.
//
// What a tap on a group does depends on what the opener set: nothing (my groups) opens the
// group's chat; `forwardMessage` forwards that message into it; `forwardPublish` or
// `forwardGroup` opens the chat with that post or card waiting to be sent. A tap on a row's
// avatar opens the group's page in every mode.
//
// Threads: main thread only, but for the search's walk (QVPeopleSearcher), whose newest
// result alone is shown. The manager's counts are heard on any thread and handled on the
// main queue while the screen lives.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "people/FriendSortSection.h"
#include "people/QVPeopleSearcher.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class ChooseContactsViewController;
class PullToRefreshView;
class QVConversation;
class QVGroup;
class QVMessage;
class QVPublishAtom;
class UIButton;
class UITableView;
class UITextField;

class GroupsViewController : public QVViewController,
                             public UITextFieldDelegate,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public EmptyDataSetSource,
                             public EmptyDataSetDelegate {
public:
    using Sections = FriendSortSections<QVGroup>;

    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr double kSearchStripHeight = 56;
    static constexpr double kHeaderRowHeight = 52;
    static constexpr double kSectionHeaderHeight = 25;

    // --- Set by the opener before the push ---
    void setForwardMessage(std::shared_ptr<QVMessage> message) { forwardMessage_ = std::move(message); }
    void setForwardPublish(std::shared_ptr<QVPublishAtom> post) { forwardPublish_ = std::move(post); }
    void setForwardGroup(std::shared_ptr<QVGroup> group) { forwardGroup_ = std::move(group); }
    void setNeedHideCreateNewGroup(bool hide) { needHideCreateNewGroup_ = hide; }

    void viewDidLoad() override;
    void cancelAction() override;

    // Letter sections of `groups` by the pinyin of their names, "#" last, each in list order.
    static std::shared_ptr<const Sections> dataProcess(const std::vector<std::shared_ptr<QVGroup>>& groups);
    // The index beside the list: an empty entry, "A" to "Z", "#".
    static const std::vector<std::string>& indexTitles();

    void search(const std::string& text);
    void messageAction(const std::shared_ptr<QVGroup>& group);
    void plusAction();
    void conversationAction(const std::shared_ptr<QVConversation>& conversation);
    void groupRequestAction();
    void avatarActionFromGroup(const std::shared_ptr<QVGroup>& group);

    // --- For tests and the outline ---
    const Sections& sections() const { return *sortGroupArray_; }
    UITableView* tableView() const { return tableView_.get(); }
    UITextField* searchTextField() const { return searchTextField_.get(); }
    UIButton* createButton() const { return createButton_.get(); }
    UIView* headerRow() const { return headerRow_.get(); }
    UIView* headerRedPoint() const { return headerRedPoint_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }

    // --- The table ---
    std::size_t numberOfSectionsInTableView(UITableView* tableView) override;
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView* tableView) override;
    std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView, const std::string& title,
                                                            std::size_t index) override;
    std::optional<double> tableViewHeightForHeaderInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // --- The search field ---
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

    // --- The empty list ---
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

private:
    std::weak_ptr<GroupsViewController> weakSelf();
    void setupNav();
    void setupSearchStrip();
    void setupTableView();
    std::shared_ptr<UIView> makeHeaderRow();
    void startObservation();
    void refreshGroups();
    // The manager's group count was set: the whole list again, searched again when a key stands.
    void groupsChanged();
    void applicationsChanged();
    void showSections(std::shared_ptr<const Sections> sections);
    std::shared_ptr<QVGroup> groupAt(NSIndexPath indexPath) const;

    std::shared_ptr<QVMessage> forwardMessage_;
    std::shared_ptr<QVPublishAtom> forwardPublish_;
    std::shared_ptr<QVGroup> forwardGroup_;
    bool needHideCreateNewGroup_ = false;
    std::shared_ptr<ChooseContactsViewController> picker_;

    std::shared_ptr<const Sections> sortGroupArray_ = std::make_shared<const Sections>();
    QVPeopleSearcher<QVGroup> searcher_;
    std::shared_ptr<UIButton> createButton_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> headerRow_;
    std::shared_ptr<UIView> headerRedPoint_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
};

}  // namespace quelto
