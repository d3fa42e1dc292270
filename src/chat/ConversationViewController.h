#pragma once
// The chat screen of one conversation, single or group: the title bar with the peer's name (and
// the muted mark), the message list with older pages pulled in from the top and the newest at
// the bottom, the input bar that follows the keyboard, the draft kept in the conversation, the
// earpiece hint, and what the user sends: text, voice, album pictures (up to nine at once, in
// the order picked) and camera pictures, a post or group waiting to be shared into the chat,
// forwards of a message.
//
// Threads: the conversation's messages belong to the chat queue (QVChatsManager.h). The screen
// lists them through QVChatRows, whose copies for display only the main thread touches; each
// change the chat manager announces (messageOperation, on the main thread) or a page read on the
// chat queue asks a turn of the chat queue to take the rows, which reach the screen on the main
// thread (one take at a time; the changes announced meanwhile are taken together after it), so
// the screen never waits for the chat queue while a flood of messages is stored. The screen
// holds the window while it lives, so what the user reads and the older pages it read stay; the
// window lets its oldest messages go only while the screen follows the newest rows. What else it
// reads of the conversation is its published face. Its changes (a send, a resend, a deletion, a
// message shown read, the draft kept as it leaves) go to the chat queue in a turn that comes
// soon; a deleted row goes at once, and a sent message shows once the rows are taken again. A
// chat opened is listed at once (QVChatsManager::openConversation). Main thread only; work handed to other queues holds the
// screen weakly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "chat/QVChatRows.h"
#include "chat/ShareToMessageView.h"
#include "ui/AssetsPickerControllerDelegate.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class ALAsset;
class PullToRefreshView;
class QVConversation;
class QVGroup;
class QVInputView;
class QVMessage;
class QVChatCardCell;
class QVPublishAtom;
class UIButton;
class UIImage;
class UIImagePickerController;
class UILabel;
class UITableView;

class ConversationViewController : public QVViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public AssetsPickerControllerDelegate {
public:
    static constexpr double kNavigationBarHeight = 64;
    static constexpr double kInputAreaHeight = 46;
    static constexpr double kNewMessageTipSeconds = 1.0;
    // A table closer than this to its end counts as at the bottom.
    static constexpr double kBottomSlack = 20;
    // The album picker's limit: at most this many pictures go out at once.
    static constexpr std::size_t kMaxAlbumPhotos = 9;

    ConversationViewController();
    ~ConversationViewController() override;

    // The single chat of the signed-in user with `userID`, listed (the one listed already, if any).
    static std::shared_ptr<QVConversation> chatWithUser(std::int64_t userID);
    // The signed-in user's chat of the group with `groupID`, listed likewise.
    static std::shared_ptr<QVConversation> chatWithGroup(std::int64_t groupID);

    // Before the view is built: building reads the conversation.
    void setConversation(std::shared_ptr<QVConversation> conversation);
    const std::shared_ptr<QVConversation>& conversation() const { return conversation_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // Leaves: keeps the draft, drops an empty chat, marks everything read, back to the root.
    void cancelAction() override;
    void releaseRetain() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }

    // --- The title bar (ConversationViewController.cpp) ---
    void updateTitle();
    UILabel* titleLable() const { return titleLable_.get(); }
    UIButton* backButton() const { return backButton_.get(); }
    UIButton* detailButton() const { return detailButton_.get(); }
    void groupChatDetailAction();
    void singleChatDetailAction();

    // --- The input area and the draft (ConversationViewController.cpp) ---
    QVInputView* inputView() const { return inputView_.get(); }
    void updateFrame(CGRect frame, double duration);
    void saveDraftMessage();
    void showEarpieceAction();
    UIView* earpieceView() const { return earpieceView_.get(); }
    void conversationDeleteAction();

    // --- The message list (ConversationViewControllerList.cpp) ---
    UITableView* tableView() const { return tableView_.get(); }
    const QVChatRows& rows() const { return rows_; }
    // Whether rows asked of the chat queue are on their way.
    bool isTakingRows() const { return rowsAsked_; }
    PullToRefreshView* refreshControl() const { return refreshControl_; }
    bool isLoadingOldMessages() const { return loadingOldMessages_; }
    // Takes the conversation's change into the rows, then scrolls or keeps the place as it asks.
    void reloadTableView(std::int32_t operation);
    bool checkTableViewInBottom() const;
    void tableViewScrollToBottomAnimated(bool animated);
    void displayNewMessageTip();
    UILabel* newMessageTip() const { return newMessageTip_.get(); }
    bool isShowingNewMessageTip() const;
    void loadOldMessage();

    void avatarActionFromMessage(const std::shared_ptr<QVMessage>& message);
    void resendMessageWhenFailed(const std::shared_ptr<QVMessage>& message);
    void browserImage(const std::shared_ptr<QVMessage>& message);
    void deleteMessage(const std::shared_ptr<QVMessage>& message);

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // --- Sending (ConversationViewControllerSend.cpp) ---
    void sendText(const std::string& text);
    void sendAudio(const std::string& path);
    void chooseImageAction();
    // The album picker: a further photo while fewer than the limit are ticked; the ticked ones
    // go out in their order. Cancelling sends nothing (the picker closes itself).
    bool assetsPickerControllerShouldSelectAsset(AssetsPickerController* picker, const ALAsset& asset) override;
    void assetsPickerControllerDidFinishPickingAssets(AssetsPickerController* picker,
                                                      const std::vector<std::shared_ptr<ALAsset>>& assets) override;
    void sendPublishMessage(const std::shared_ptr<QVPublishAtom>& post);
    void sendGroupMessage(const std::shared_ptr<QVGroup>& group);
    void forwardMessage(const std::shared_ptr<QVMessage>& message);
    void forwardFinishAction();
    // Offers the post or group waiting in the conversation, once, when a turn of the chat
    // queue has read it.
    void showFowardPublishView();
    // The share confirmation's two answers: the item's accompanying text is already in its
    // `leaveForwardMessage`.
    void shareConfirmed();
    void shareCancelled();
    bool isOfferingShare() const { return offeringShare_; }
    // The share confirmation while it shows.
    std::shared_ptr<ShareToMessageView> sharePopup() const { return sharePopup_.lock(); }

private:
    static std::shared_ptr<QVConversation> listedChat(std::int32_t type, std::int64_t peerID);
    std::weak_ptr<ConversationViewController> weakSelf();
    void observeConversation();
    void observeTitleSources();
    // Runs `refresh` on the main queue while the screen lives.
    void onMainWhileAlive(std::function<void(ConversationViewController&)> refresh);
    void setupNav();
    void setupInputView();
    void setupTableView();
    void setupNewMessageTip();
    void registerBroadcasts();
    void leaveInBackground();

    // The list. What a take of the rows is for, merged while one is on its way.
    struct RowsChange {
        bool opening = false;
        bool added = false;
        bool received = false;
        bool cleared = false;
        bool olderPage = false;
        RowsChange mergedWith(const RowsChange& other) const {
            return {opening || other.opening, added || other.added, received || other.received,
                    cleared || other.cleared, olderPage || other.olderPage};
        }
    };
    void askRows(RowsChange change);
    void rowsArrived(QVChatRows::Taken taken);
    // The chat manager's message of the first row in sight, separators aside.
    std::shared_ptr<QVMessage> firstMessageInSight() const;
    double rowTop(const std::shared_ptr<QVMessage>& message) const;
    // The pull for older pages, while the table holds some above the window.
    void offerOlderPages();
    void rowsChangedInWindow();
    void messageStateChanged(const std::shared_ptr<QVMessage>& message);
    // The rows just applied show a message whose state changed while they were on their way:
    // marked stale, for a take that follows.
    bool markStaleChangedWhileTaking();
    void oldPageArrived(std::size_t pageSize);
    void endOldPageLoad();
    void removeRefreshControl();
    void markShownRead(const QVChatRows::Row& row);
    // Once per cell: the handles act on the message they are given.
    void installCellHandles(QVChatCardCell& cell);
    void configureCell(QVChatCardCell& cell, const QVChatRows::Row& row);

    // Sending.
    // Builds one or more messages for the chat's peer and hands them to the chat manager, in
    // order, after the draft is cleared when `clearDraft`.
    void sendBuilt(const std::function<std::vector<std::shared_ptr<QVMessage>>(std::int64_t to, std::int32_t type)>&
                       build,
                   bool clearDraft = false);
    void chooseAlbumPhotos();
    void presentAlbumPicker();
    void sendAlbumPhotos(const std::vector<std::shared_ptr<ALAsset>>& assets);
    void takeCameraPhoto();
    void presentPicker(const std::shared_ptr<UIImagePickerController>& picker);
    // The picked or shot picture, reduced and written off the main thread, then sent.
    void storePickedPicture(const std::shared_ptr<UIImage>& picture);
    void sendCameraFile(const std::optional<std::string>& path);
    // The card of a post or group, then its typed message, in a turn of the chat queue.
    void sendShare(const std::shared_ptr<QVPublishAtom>& post, const std::shared_ptr<QVGroup>& group);
    void endShareOffer();
    void pushForwardChooser(const std::shared_ptr<QVMessage>& message);
    void offerShare(const ShareToMessageView::WaitingShare& waiting);
    void presentShareConfirmation(const ShareToMessageView::WaitingShare& waiting);

    std::shared_ptr<QVConversation> conversation_;
    std::int32_t conversationType_ = 0;
    QVChatRows rows_;
    bool rowsAsked_ = false;
    RowsChange changeAsked_;
    std::optional<RowsChange> changeWaiting_;
    // Messages whose state changed while rows were on their way, and which no row showed yet.
    std::vector<std::shared_ptr<QVMessage>> changedWhileTaking_;

    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> detailButton_;
    std::shared_ptr<QVInputView> inputView_;
    std::shared_ptr<UITableView> tableView_;
    PullToRefreshView* refreshControl_ = nullptr;
    bool loadingOldMessages_ = false;
    std::shared_ptr<UILabel> newMessageTip_;
    std::unique_ptr<Timer> newMessageTipTimer_;
    std::shared_ptr<UIView> earpieceView_;
    std::shared_ptr<UIViewController> forwardChooser_;
    bool offeringShare_ = false;
    ShareToMessageView::WaitingShare offered_;
    std::weak_ptr<ShareToMessageView> sharePopup_;
    bool left_ = false;
};

}  // namespace quelto
