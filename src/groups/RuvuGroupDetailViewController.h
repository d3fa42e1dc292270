#pragma once
// The page of one group: a green header with the group's avatar and name, and one table whose
// rows follow the viewer's role (owner, administrator, member, not a member). Opened with the
// people manager's cached group (or a group known by its id only, or a shared card's group),
// it asks the service for the group; the rows of the cached role show at once, and the rows
// of the role the answer gives replace them. A viewer whose role is unknown (a group from a
// card) is shown no rows until the answer: the role a card carries is the sender's.
//
// The rows' actions (RuvuGroupDetailViewControllerActions.cpp): editing the alias, the group
// and its description, muting, the approval switch, the applications, clearing the chat,
// sharing, leaving or dissolving, and joining.
//
// Threads: main thread only. The group's fields and the viewer's membership are observed on
// the thread that changes them and redrawn on the main queue while the page lives; request
// results arrive on the main thread and hold the page weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class ActionSheet;
class KDAlertView;
class QVConversation;
class QVGroup;
class QVImageView;
class RuvuGroupDetailCell;
class StretchyHeaderView;
class UIButton;
class UILabel;
class UISwitch;
class UITableView;

class RuvuGroupDetailViewController : public QVViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate {
public:
    // The kinds of rows, by number.
    enum RowKind : int {
        kBlankRow = 0,
        kAliasRow = 1,
        kMembersRow = 2,
        kDescriptionRow = 3,
        kEditRow = 4,
        kNoDisturbRow = 5,
        kClearRow = 6,
        kQuitRow = 7,
        kJoinRow = 9,
        kLineRow = 10,
        kApprovalRow = 11,
        kApplicationsRow = 12,
    };
    // The viewer's roles.
    static constexpr std::int32_t kOwner = 0;
    static constexpr std::int32_t kAdministrator = 1;
    static constexpr std::int32_t kMember = 2;
    static constexpr std::int32_t kNotMember = 3;
    // The detail's answer for a viewer who is not a member; the leave's for an owner who must
    // hand the group over first.
    static constexpr std::int32_t kNotMemberCode = 2050001;
    static constexpr std::int32_t kMustTransferCode = 2050005;
    // The owner leaves a group above this many members only by handing it over.
    static constexpr std::int64_t kDissolvableMembers = 3;
    static constexpr double kHeaderHeight = 180;
    static constexpr double kRowHeight = 52;

    // The page of `group` on `navigation`; `conversation` only from the group's chat.
    static void open(UINavigationController* navigation, std::shared_ptr<QVGroup> group,
                     std::shared_ptr<QVConversation> conversation = nullptr);
    // The page of a group seen elsewhere (a shared card, an application, a link): the cached
    // group of its id when there is one, else only the group's public face, so nothing the
    // sender had (their role, the members) shows before the service answers.
    static void openSeenGroup(UINavigationController* navigation, const QVGroup& seen);
    // The page of a group chat's group: the cached group, else one known by its id only.
    static void openGroupOfChat(UINavigationController* navigation, std::int64_t groupID,
                                std::shared_ptr<QVConversation> conversation);

    void setGroup(std::shared_ptr<QVGroup> group) { group_ = std::move(group); }
    const std::shared_ptr<QVGroup>& group() const { return group_; }
    void setConversation(std::shared_ptr<QVConversation> conversation) { conversation_ = std::move(conversation); }
    const std::shared_ptr<QVConversation>& conversation() const { return conversation_; }

    // The rows of a role, top to bottom; none for a role outside 0 to 3.
    static std::vector<int> rowsForRole(std::int32_t role);
    // The description row's height in a table `tableWidth` wide.
    static double descriptionRowHeight(const QVGroup& group, double tableWidth);
    // The viewer's role in the group; an absent role reads as not a member.
    std::int32_t viewerRole() const;
    const std::vector<int>& rows() const { return rowsArray_; }

    RuvuGroupDetailViewController();
    ~RuvuGroupDetailViewController() override;

    void viewDidLoad() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }

    // --- Loading and drawing ---
    void loadGroupDetail();
    void groupDetailAnswered(bool success, const std::shared_ptr<QVGroup>& answer, std::int32_t code);
    void buildRows(std::int32_t role);
    // The header from the group's current name and avatar, then every row.
    void reloadData();
    void updateTitle();

    // --- Actions (RuvuGroupDetailViewControllerActions.cpp) ---
    void backAction();
    void shareAction();
    void avatarAction();
    void quitAction();
    void joinAction();
    void noDisturbChanged(UISwitch* noDisturb);
    void approvalChanged(UISwitch* approval);
    void clearHistoryAction();
    void rowAction(int kind);

    // --- For tests and the outline ---
    UILabel* titleLable() const { return titleLable_; }
    UIButton* shareButton() const { return shareButton_.get(); }
    UITableView* tableView() const { return tableView_.get(); }
    QVImageView* avatarView() const { return avatarView_.get(); }
    UILabel* groupNameLable() const { return groupNameLable_.get(); }
    // The sheet or alert on show, or null.
    ActionSheet* confirmSheet() const;
    KDAlertView* alert() const { return alert_.get(); }

    // --- The table ---
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

private:
    std::weak_ptr<RuvuGroupDetailViewController> weakSelf();
    void setupNav();
    void setupTableView();
    void setupHeader();
    void startObservation();
    void stopObservation();
    void redrawTitle();

    // Rows by kind.
    void configureCell(RuvuGroupDetailCell& cell, int kind);
    void configureDescription(RuvuGroupDetailCell& cell);
    void configureSwitch(RuvuGroupDetailCell& cell, bool on, void (RuvuGroupDetailViewController::*changed)(UISwitch*));
    void configureButton(RuvuGroupDetailCell& cell, const char* titleKey,
                         void (RuvuGroupDetailViewController::*action)());
    void configureApplications(RuvuGroupDetailCell& cell);

    // Actions' steps.
    void sendQuit();
    void quitAnswered(bool success, std::int32_t code);
    void showTransferOffer();
    void showDissolveQuestion();
    void joinAnswered(bool success, std::int32_t code);
    void leavePage();
    void showAlert(const char* titleKey, std::function<void()> confirmed);
    std::function<void(bool)> switchAnswer(UISwitch& toggle, const char* failureKey);
    // Screens of their own.
    void pushAliasEditor();
    void pushDescription();
    void pushEditor();
    void pushApplications();
    void pushJoinRequest();
    void pushMemberList();
    void pushTransferOwner();

    std::shared_ptr<QVGroup> group_;
    std::shared_ptr<QVConversation> conversation_;
    std::vector<int> rowsArray_;
    UILabel* titleLable_ = nullptr;
    std::shared_ptr<UIButton> shareButton_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<StretchyHeaderView> headerView_;
    std::shared_ptr<QVImageView> avatarView_;
    std::shared_ptr<UILabel> groupNameLable_;
    std::weak_ptr<ActionSheet> confirmSheet_;
    std::unique_ptr<KDAlertView> alert_;
};

}  // namespace quelto
