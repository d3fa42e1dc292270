#pragma once
// The detail page of one post of any kind: the post's feed row at the top with its whole text,
// its comments under it page by page (the user's own still being sent first), the comment input
// at the bottom, and in the title bar a "more" menu by the viewer's role, the post's kind and
// an activity's state, and, for an activity the user joined, the way to its posts.
//
// The opener sets the post (one known only by its share id too), optionally its kind (feeds
// pass 0) and a vote handle, then pushes the page. The page refreshes the post through the post
// operations manager and then shows the shared instance of the post; a post that is gone closes
// the page 2 s later, but only while the page is still on its stack, and without taking another
// screen with it.
//
// Main thread only: the manager's answers, the comment broadcasts and the people changes (heard
// on any thread) reach the page there, and only while it lives. The header row is made anew on
// every reload.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comments/QVCommentListViewController.h"
#include "foundation/ObserverToken.h"

namespace quelto {

class ActionSheet;
class QVBtn;
class QVCellCard;
class QVPublishAtom;
class QVUser;
class ReasonViewController;

class DiscoverItemViewController : public QVCommentListViewController {
public:
    using VoteHandle = std::function<void(const std::shared_ptr<QVPublishAtom>& post, bool voted)>;

    // Posted with the post after a pin or unpin went through.
    static constexpr const char* kStickUpdateNotification = "_QV_PUBLISH_ATOM_STICK_UPDATE_";
    // A refusal of the post's fetch that shows nothing.
    static constexpr std::int32_t kSilentFetchCode = 1000003;
    static constexpr double kNotFoundCloseSeconds = 2.0;
    static constexpr double kNoCommentHeaderHeight = 120;

    // The entries of the "more" menus.
    enum class MoreAction {
        CancelEnroll,
        CheckIn,
        QRCode,
        Report,
        CancelTop,
        MakeTop,
        DeleteBlog,
        ApplyList,
        DeleteActivity,
        CancelActivity,
    };

    DiscoverItemViewController() = default;
    ~DiscoverItemViewController() override;

    void setPublishAtom(std::shared_ptr<QVPublishAtom> atom);
    const std::shared_ptr<QVPublishAtom>& getPublishAtom() const { return atom_; }
    void setFromWhere(std::uint64_t fromWhere) { fromWhere_ = fromWhere; }
    std::uint64_t fromWhere() const { return fromWhere_; }
    void setVoteHandle(VoteHandle handle) { voteHandle_ = std::move(handle); }
    const VoteHandle& voteHandle() const { return voteHandle_; }

    void viewDidLoad() override;
    // Pulls as the user would: the post and the first page of comments.
    void triggerRefresh();
    // The header row made anew, then the table.
    void reloadData() { reloadTableView(); }
    std::shared_ptr<UIView> getHeaderView() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }
    // Fetches the post afresh by id, or by share id for a post opened by one.
    void updatePublishAtom();
    // Stops voice playback and the observations, then leaves.
    void cancelAction() override;
    void avatarActionFromPublish(const std::shared_ptr<QVPublishAtom>& post);

    // The page's parts, for tests and the outline.
    QVCellCard* cell() const { return cell_.get(); }
    QVBtn* navRightBtn() const { return navRightBtn_.get(); }
    QVBtn* activityShowBtn() const { return activityShowBtn_.get(); }
    bool needShowNoCommentText() const { return needShowNoCommentText_; }
    // The "more" menu while it shows.
    ActionSheet* moreMenu() const;

    // The comments (the pull runs the first page with the post's refresh).
    void sendGetFirstPageDataCommand() override;
    void sendGetNextPageDataCommand() override { sendGetNextCommentPage(); }
    void sendGetCommentCommandToServer() { sendGetFirstCommentPage(); }
    // Merges comments into the rows: on top (`newer`) or at the bottom.
    void addPublicComments(const std::vector<std::shared_ptr<QVComment>>& comments, bool newer);
    // Takes the signed-in user's and the friends' names and avatars into the comments' authors.
    static void updateAtomsAuthorAsyncWithContacts(const std::vector<std::shared_ptr<QVComment>>& comments);
    // A sent comment takes the row of its copy shown while it was sent.
    void replacePublicComment(const std::shared_ptr<QVComment>& comment);

    // The "no comments yet" header.
    std::optional<double> tableViewHeightForHeaderInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, std::size_t section) override;
    bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) override { return false; }

    // A touch outside the table first closes the keyboard; only the edge swipe takes touches.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) override;

    // The "more" menus and what their entries do.
    void moreAction();
    // The entries for the viewer and the post as they are now, in order.
    std::vector<MoreAction> moreActions() const;
    static const char* moreActionKey(MoreAction action);
    void runMoreAction(MoreAction action);
    void deleteBlogAction();
    void deleteActivityAction();
    void sendStickCommand(const std::shared_ptr<QVPublishAtom>& post);
    void sendCancelStickCommand(const std::shared_ptr<QVPublishAtom>& post);
    void shareAction();
    void activityCheckInAction();
    void activityShowAction();
    void showActivityDetailAction(const std::shared_ptr<QVPublishAtom>& activity);

protected:
    std::shared_ptr<QVPublishAtom> commentedPost() const override { return atom_; }
    void commentSent() override;
    void firstCommentPageCounted(std::int64_t count) override;
    void prepareComments(const std::vector<std::shared_ptr<QVComment>>& comments) override {
        updateAtomsAuthorAsyncWithContacts(comments);
    }

private:
    void setupNavigationBar();
    void setupHeaderView();
    void wireHeaderHandles(QVCellCard& card);
    void updateActivityShowButton();
    void observeComments();
    void observeSignedInUser();
    // Refreshes the rows' authors on the main thread, while the page lives.
    void refreshAuthorsOnMainQueue();
    void refreshed();
    void refreshFailed(std::int32_t code);
    // Leaves the page 2 s after its post was found gone, while it is still on its stack.
    void closeWhenGone();
    static void closeIfStacked(const std::weak_ptr<DiscoverItemViewController>& weak);
    void voted(const std::shared_ptr<QVPublishAtom>& post, bool flag);
    void deletePost(bool activity);
    void stick(const std::shared_ptr<QVPublishAtom>& post, bool top);
    std::weak_ptr<DiscoverItemViewController> weakPage();
    // Runs `action` on the page while it lives.
    std::function<void(const std::shared_ptr<QVPublishAtom>&)> pageAction(
        void (DiscoverItemViewController::*action)(const std::shared_ptr<QVPublishAtom>&));

    void activityQRCodeAction();
    // Where the page's actions lead.
    void showActivityApplyList();
    void applyActivity(const std::shared_ptr<QVPublishAtom>& activity);
    void inviteFriendsToActivity(const std::shared_ptr<QVPublishAtom>& activity);
    void showFriendsJoinedDetailAction(const std::shared_ptr<QVPublishAtom>& activity);
    void locationAction(const std::shared_ptr<QVPublishAtom>& activity);
    void chooseShareToAction(const std::shared_ptr<QVPublishAtom>& post);
    void pushActivityShows(const std::shared_ptr<QVPublishAtom>& activity);
    void showJoinedMembersDetailAction(const std::shared_ptr<QVPublishAtom>& activity);
    // The reason sheets: report (0), cancel the activity (1), cancel the enrolment (2).
    void showReasonSheet(int kind);

    std::shared_ptr<QVPublishAtom> atom_;
    std::uint64_t fromWhere_ = 0;
    VoteHandle voteHandle_;
    std::shared_ptr<QVCellCard> cell_;
    std::shared_ptr<QVBtn> navRightBtn_;
    std::shared_ptr<QVBtn> activityShowBtn_;
    bool needShowNoCommentText_ = false;
    std::weak_ptr<ActionSheet> moreMenu_;
    std::shared_ptr<ReasonViewController> reasonSheet_;
    ObserverToken userObservation_;
    // Opened by share id: the post's id is the server's only after its first refresh.
    bool waitsForPostId_ = false;
    bool closing_ = false;
};

}  // namespace quelto
