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

#include "BaseUI-Kit/QVViewController.h"
#include "people/QVPeopleSearcher.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVConversation;
class QVGroup;
class QVPublishAtom;
class ShareToSearchView;
class UITableView;
class UITextField;

class ShareToViewController : public QVViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public UITextFieldDelegate {
public:
    static constexpr double kSearchStripHeight = 56;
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

    void search(const std::string& text);
    void showSearchResultView();
    void hideSearchResultView();

    UITableView* tableView() const { return tableView_.get(); }
    UITextField* searchTextField() const { return searchTextField_.get(); }
    ShareToSearchView* searchResultView() const { return searchResultView_.get(); }
    UIView* newChatRow() const { return newChatRow_.get(); }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

private:
    void setupNav();
    void setupSearchView();
    void setupTableView();
    std::shared_ptr<UIView> makeHeaderView();

    std::shared_ptr<QVPublishAtom> shareToAtom_;
    std::shared_ptr<QVGroup> shareGroup_;
    bool isGroup_ = false;
    QVPeopleSearcher<QVConversation> searcher_;

    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> newChatRow_;
    std::shared_ptr<ShareToSearchView> searchResultView_;
};

}  // namespace quelto
