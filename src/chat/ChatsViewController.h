#pragma once
// The Messages tab: under its own bar (titled by the push client's state, with the button that
// starts a chat) three fixed rows (new likes, new comments, activity alerts), each with a red
// point while its manager's unread flag is set, then one row per conversation of the chat
// manager, in the manager's order.
//
// The table shows the tab's copy of the manager's list, taken on the main thread. Whenever the
// manager reports a new count or order there, the tab takes the list again and changes only the
// rows that moved, came or went (QVRowChanges): the others keep their cells, which redraw their
// own chats as those change, so a revealed delete button and a tap stay whatever else arrives.
// The row showing its delete button stays even when its own chat moves. The confirmation acts
// on the conversation that row showed, found again by its id when OK is pressed, so a list that
// changed meanwhile loses the right chat (or none, when that chat is gone already). The counters
// may change on any thread; the tab follows them on the main queue while it lives. Main thread
// only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class ActionSheet;
class QVConversation;
class QVUser;
class UILabel;
class UITableView;

class ChatsViewController : public QVViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr double kHeaderRowHeight = 60;
    static constexpr std::size_t kHeaderRowCount = 3;

    // The main screen makes the tab, sets itself as the parent, then calls setupView.
    void setParent(const std::shared_ptr<UIViewController>& parent) { parent_ = parent; }
    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    void setupView();
    // The tab was shown, and left.
    void viewVisable();
    void viewInVisable();

    // Opens a chat: the main screen's answer to "_QV_CONVERSATION_MESSAGE_", and the picker's.
    void conversationAction(const std::shared_ptr<QVConversation>& conversation);
    // The bar's button: a new chat through the contact picker.
    void plusAction();

    // The screens the tab opens (the activity alerts only record the request until they land).
    void likeAction();
    void commentAction();
    void activityAction();
    void pushConversationViewController(const std::shared_ptr<QVConversation>& conversation);
    void pushOnMainScreen(std::shared_ptr<UIViewController> screen);
    void avatarActionFromConversation(const std::shared_ptr<QVConversation>& conversation);
    void openContactPicker();

    // The title for the push client's state.
    void updateTitle(std::int64_t pusherStatus);
    void updateRedPoints();

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;

    // For tests and the outline.
    UILabel* titleLable() const { return titleLable_; }
    UITableView* tableView() const { return tableView_.get(); }
    UILabel* newLikesRedPointLable() const { return redPoints_[0].get(); }
    UILabel* newCommentsRedPointLable() const { return redPoints_[1].get(); }
    UILabel* newActivityPointLable() const { return redPoints_[2].get(); }
    // The header row at `index` (0 likes, 1 comments, 2 activity alerts).
    UIView* headerRow(std::size_t index) const;
    // The delete confirmation on show, or null.
    ActionSheet* deleteSheet() const;

private:
    struct HeaderRow;
    static const std::array<HeaderRow, kHeaderRowCount>& headerRows();

    void setupNav();
    void setupUI();
    void setupKVO();
    // Takes the manager's list again and moves, adds and removes the rows that changed.
    void updateRows();
    // The chat of the row that shows its delete button, if any.
    std::shared_ptr<QVConversation> swipedConversation() const;
    std::shared_ptr<UIView> getHeaderView();
    std::shared_ptr<UIView> makeHeaderRow(const HeaderRow& row, std::size_t index);
    void headerRowAction(std::size_t index);
    // Asks to delete the conversation, then removes the listed one of that id, if any.
    void showDeleteSheet(const std::shared_ptr<QVConversation>& conversation);
    static void removeConversationWithID(const std::string& conversationID);
    static std::shared_ptr<QVUser> peerOf(const QVConversation& conversation);
    std::weak_ptr<ChatsViewController> weakSelf();

    std::weak_ptr<UIViewController> parent_;
    UILabel* titleLable_ = nullptr;
    std::shared_ptr<UITableView> tableView_;
    // The manager's list as the table shows it.
    std::vector<std::shared_ptr<QVConversation>> shown_;
    std::array<std::shared_ptr<UILabel>, kHeaderRowCount> redPoints_;
    std::array<std::shared_ptr<UIView>, kHeaderRowCount> headerRowViews_;
    std::weak_ptr<ActionSheet> deleteSheet_;
};

}  // namespace quelto
