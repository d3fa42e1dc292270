#pragma once
// The contact picker: the one screen through which the user picks friends out of the friend
// list, for a purpose set by `contactMode` before the view loads (the screen reads its
// settings while building itself):
//
//   0 start a chat: one friend's single chat, or a new group chat of several (made on the
//     server); the conversation goes to chooseConversationHandle
//   1 return the chosen friends to chooseFriendsHandle, then close
//   2 invite the chosen friends and groups to `inviteActivity`, then close
//   3 forward `forwardMessage` to each chosen friend's single chat, then post
//     "_QV_FORWARD_FRIEND_MESSAGE_" (the chat screen or the image browser's opener that opened
//     the picker closes it)
//   4 share a post or a group card: as 0
//
// In modes 0, 3 and 4 the opener closes the picker. The list shown is the people manager's
// letter sections, read afresh at every question of the table and reloaded whenever the
// friend count is set (the list may arrive after the picker opened); friends are chosen by
// the identity of the manager's records. Preselected friends show the disabled mark and count in
// the chat modes' result, but are never chosen, unchosen or previewed. A strip along the
// bottom previews the chosen friends' avatars; a tap on one unchooses that friend.
//
// Threads: everything runs on the main thread except the search's walk (QVPeopleSearcher);
// request completions reach the screen on the main thread and hold it weakly, so an answer
// after the screen went does nothing (a group made meanwhile is then neither cached nor opened).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "people/ChooseContactSearchView.h"
#include "people/QVPreviewStrip.h"
#include "people/QVSearchOverlayViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class QVAvatarView;
class QVConversation;
class QVFriend;
class QVGroup;
class QVMessage;
class QVPublishAtom;
class UIButton;
class UILabel;
class UIScrollView;

class ChooseContactsViewController : public QVSearchOverlayViewController<ChooseContactSearchView>,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public EmptyDataSetSource,
                                     public EmptyDataSetDelegate {
public:
    static constexpr std::uint64_t kModeChat = 0;
    static constexpr std::uint64_t kModeReturnFriends = 1;
    static constexpr std::uint64_t kModeInvite = 2;
    static constexpr std::uint64_t kModeForward = 3;
    static constexpr std::uint64_t kModeShare = 4;
    // Posted once a forward has been sent; the screen that opened the picker closes it.
    static constexpr const char* kForwardFriendMessage = "_QV_FORWARD_FRIEND_MESSAGE_";

    static constexpr double kPreviewHeight = QVPreviewStrip<QVFriend>::kHeight;
    static constexpr double kHeaderRowHeight = 52;
    static constexpr double kSectionHeaderHeight = 20;
    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr std::size_t kGroupNameMaxLength = 20;

    using ConversationHandle = std::function<void(const std::shared_ptr<QVConversation>&)>;
    using FriendsHandle = std::function<void(const std::vector<std::shared_ptr<QVFriend>>&)>;

    ChooseContactsViewController();
    ~ChooseContactsViewController() override;

    // A picker that forwards `message` (mode 3), with the header rows.
    static std::shared_ptr<ChooseContactsViewController> forwardChooser(std::shared_ptr<QVMessage> message);

    // --- Settings, before the view loads ---
    std::uint64_t contactMode = kModeChat;
    ConversationHandle chooseConversationHandle;
    FriendsHandle chooseFriendsHandle;
    std::shared_ptr<QVPublishAtom> inviteActivity;
    bool needShowHeader = false;
    bool hideChooseGroup = false;
    bool needF2FMenu = false;
    std::shared_ptr<QVMessage> forwardMessage;
    std::shared_ptr<QVPublishAtom> forwardPublish;
    std::shared_ptr<QVGroup> forwardGroup;
    // Friends chosen already who cannot be unchosen (a chat's peer); the manager's records.
    void setUncancelableSelectFriends(const std::vector<std::shared_ptr<QVFriend>>& friends);

    void viewDidLoad() override;

    // --- State ---
    const std::vector<std::shared_ptr<QVFriend>>& selcectFriendsArray() const { return selcectFriendsArray_; }
    const std::optional<std::vector<std::shared_ptr<QVGroup>>>& inviteGroupsArray() const {
        return inviteGroupsArray_;
    }

    // --- Views ---
    UITableView* getTableView() const { return tableView_.get(); }
    UIScrollView* previewScrollView() const { return previewStrip_.scrollView(); }
    UILabel* choosedGroupsCountLable() const { return choosedGroupsCountLable_.get(); }
    UIButton* doneButton() const { return doneButton_.get(); }
    // The preview avatar of a chosen friend, or null.
    QVAvatarView* previewAvatarOf(const QVFriend& record) const;
    // The header's rows (null when not shown).
    UIView* chooseGroupRow() const { return chooseGroupRow_.get(); }
    UIView* f2fRow() const { return f2fRow_.get(); }

    // --- Actions ---
    // The done button: the mode's result (ChooseContactsViewControllerResults.cpp).
    void saveAction();
    void navTapAction();
    void chooseGroupAction();
    void f2fAction();
    // The groups chosen for an invitation: shown as a count on the choose-a-group row.
    void chooseGroupsResult(const std::vector<std::shared_ptr<QVGroup>>& groups);

    // --- Choosing ---
    void updateCellState(const std::shared_ptr<QVFriend>& record, ChooseContactsCell* cell);
    void updateFriendSelect(const std::shared_ptr<QVFriend>& record, ChooseContactsCell* cell);
    void updatePreview();
    void removeFriendFromPreview(const std::shared_ptr<QVFriend>& record);
    void removeFriendFromPreviewAction(const std::shared_ptr<QVFriend>& record);

    // --- Search ---
    void search(const std::string& text) override;

    // --- Results (ChooseContactsViewControllerResults.cpp) ---
    void saveChatAction();
    void createChatGroup(const std::vector<std::shared_ptr<QVFriend>>& members);
    void handleCreateChatGroupSucceed(const std::shared_ptr<QVGroup>& group);
    void saveGroupAction();
    void saveInviteFriendsAction();
    void saveForwardMessageAction();
    // The group chat's name: the names shown for the friends, joined by "," and cut to 20
    // UTF-16 units without splitting a character.
    static std::string groupNameOf(const std::vector<std::shared_ptr<QVFriend>>& members);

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
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    // Cuts the text to its limit, then searches.
    void textFieldDidChange(UITextField* textField) override;

    // --- The empty list ---
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

protected:
    void prepareSearchResultView(ChooseContactSearchView& results) override;

private:
    void setupNav();
    void setupUI();
    void setupKVO();
    void setupPreview();
    void setupTableView();
    std::shared_ptr<UIView> getHeaderView();
    std::shared_ptr<UIView> makeHeaderRow(double y, const std::string& titleKey, void (ChooseContactsViewController::*action)());
    std::weak_ptr<ChooseContactsViewController> weakSelf();
    // The friend at a row of the table, read from the manager's current sections.
    std::shared_ptr<QVFriend> friendAt(NSIndexPath indexPath) const;
    bool isPreselected(const QVFriend& record) const;
    bool isChosen(const QVFriend& record) const;
    void unchoose(const QVFriend& record);
    // The chosen friends, then the preselected ones.
    std::vector<std::shared_ptr<QVFriend>> chatMembers() const;
    void reloadTables();
    // The group picker (an invitation) or the group list (the other modes) for the header row;
    // the face-to-face group for its row.
    void pushGroupChooser();
    void pushGroupList();
    void pushFaceToFace();

    std::vector<std::shared_ptr<QVFriend>> selcectFriendsArray_;
    std::optional<std::vector<std::shared_ptr<QVFriend>>> unCancelableSelectFriendsArray_;
    std::optional<std::vector<std::shared_ptr<QVGroup>>> inviteGroupsArray_;
    QVPreviewStrip<QVFriend> previewStrip_;

    std::shared_ptr<UIButton> doneButton_;
    std::shared_ptr<UIView> chooseGroupRow_;
    std::shared_ptr<UIView> f2fRow_;
    std::shared_ptr<UILabel> choosedGroupsCountLable_;
};

}  // namespace quelto
