#pragma once
// The share-to-chat chooser: where a post or a group card shared inside the app goes. It lists
// the chat manager's conversations (read afresh whenever the table asks) under a new-chat row
// and a "recent" strip, and searches them by title while the user types. Picking a chat, from
// the list, the search or a new chat made through the contact picker, attaches the post or the
// group card to it and posts "_QV_CONVERSATION_MESSAGE_": the main screen opens that chat,
// whose share popup asks before anything is sent. The chooser itself sends nothing.
//
// Main thread only, but for the search's walk (QVPeopleSearcher).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/ShareToSearchView.h"
#include "people/QVSearchOverlayViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class QVConversation;
class QVGroup;
class QVPublishAtom;

class ShareToViewController : public QVSearchOverlayViewController<ShareToSearchView>,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
public:
    static constexpr double kNewChatRowHeight = 52;
    static constexpr double kRecentStripHeight = 40;

    ShareToViewController();
    ~ShareToViewController() override;

    // The openers' inputs, before the view loads.
    void setShareToAtom(std::shared_ptr<QVPublishAtom> atom) { shareToAtom_ = std::move(atom); }
    void setShareGroup(std::shared_ptr<QVGroup> group) { shareGroup_ = std::move(group); }
    void setIsGroup(bool isGroup) { isGroup_ = isGroup; }

    void viewDidLoad() override;

    // Attaches what is shared to the chat and asks the main screen to open it.
    void conversationAction(const std::shared_ptr<QVConversation>& conversation);
    // The new-chat row: the contact picker, whose chat comes back to conversationAction.
    void createChatAction();

    void search(const std::string& text) override;

    UITableView* tableView() const { return tableView_.get(); }
    UIView* newChatRow() const { return newChatRow_.get(); }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

protected:
    void prepareSearchResultView(ShareToSearchView& results) override;

private:
    void setupNav();
    void setupTableView();
    std::shared_ptr<UIView> makeHeaderView();
    void listConversations();
    void observeConversations();

    std::shared_ptr<QVPublishAtom> shareToAtom_;
    std::shared_ptr<QVGroup> shareGroup_;
    bool isGroup_ = false;
    std::shared_ptr<UIView> newChatRow_;
    std::vector<std::shared_ptr<QVConversation>> conversations_;
};

}  // namespace quelto
