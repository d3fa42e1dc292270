// The chat screen's message list: rows and their heights, the reaction to each change of the
// conversation, the new-message tip, older pages, read marks, and the actions of the cards.

#include <algorithm>
#include <utility>

#include "chat/ConversationViewController.h"
#include "chat/QVBaseChatCard.h"
#include "chat/QVChatCardCell.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVInputView.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "groups/QVGroup.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "publishing/QVPublishAtom.h"
#include "ui/PullToRefreshView.h"
#include "ui/ScreenChrome.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

constexpr UIColor kChatListGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kChatTipGreen = UIColor::fromRGB(46, 183, 144);

NSIndexPath rowPath(std::size_t row) { return NSIndexPath::indexPathForRow(row, 0); }

}  // namespace

void ConversationViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(
        CGRectMake(0, kNavigationBarHeight, size.width, std::max(0.0, size.height - kNavigationBarHeight - kInputAreaHeight)),
        view());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBackgroundColor(kChatListGrey);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    offerOlderPages();
    tableView_->reloadData();
    askRows({.opening = true});
}

void ConversationViewController::offerOlderPages() {
    if (!refreshControl_ && QVChatsManager::sharedInstance().faceOf(*conversation_).cursor > 0) {
        refreshControl_ = PullToRefreshView::attach(tableView_.get(), [this] { loadOldMessage(); });
    }
}

void ConversationViewController::setupNewMessageTip() {
    const double width = view()->frame().size.width;
    newMessageTip_ = QVUtils::insertLabel(CGRectMake(0, 0, width, ScreenChrome::kStatusBarHeight),
                                          NSLocalizedString("CHAT_GET_NEW_MESSAGE"), view());
    newMessageTip_->setBackgroundColor(kChatTipGreen);
    newMessageTip_->setTextColor(UIColor::whiteColor());
    newMessageTip_->setFont(UIFont::systemFontOfSize(12));
    newMessageTip_->setTextAlignment(NSTextAlignment::Center);
    newMessageTip_->setHidden(true);
}

// --- Rows ---

std::size_t ConversationViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return rows_.count();
}

std::optional<double> ConversationViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                   NSIndexPath indexPath) {
    return rows_.heightAt(indexPath.row, conversationType_, tableView->frame().size.width);
}

std::shared_ptr<UITableViewCell> ConversationViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                           NSIndexPath indexPath) {
    const QVChatRows::Row& row = rows_.at(indexPath.row);
    const char* identifier = QVChatCardCell::reuseIdentifierOf(QVChatCardCell::cardKindOf(*row.shown));
    auto cell = std::static_pointer_cast<QVChatCardCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = std::make_shared<QVChatCardCell>(UITableViewCellStyle::Default, identifier);
        cell->setTableViewWidth(tableView->frame().size.width);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        cell->setBackgroundColor(kChatListGrey);
        installCellHandles(*cell);
    }
    markShownRead(row);
    configureCell(*cell, row);
    return cell;
}

void ConversationViewController::installCellHandles(QVChatCardCell& cell) {
    // The cells are the table's and the table is the screen's, so the handles may reach it.
    cell.setAvatarAction([this](const auto& message) { avatarActionFromMessage(message); });
    cell.setResendMessageAction([this](const auto& message) { resendMessageWhenFailed(message); });
    cell.setImageClickHandle([this](const auto& message) { browserImage(message); });
    cell.setForwardMsgHandle([this](const auto& message) { forwardMessage(message); });
    cell.setDeleteMsgHandle([this](const auto& message) { deleteMessage(message); });
}

void ConversationViewController::configureCell(QVChatCardCell& cell, const QVChatRows::Row& row) {
    const bool measured = row.heightWidth == cell.tableViewWidth();
    cell.setMessage(row.shown, conversation_, conversationType_,
                    measured ? std::optional(row.measure) : std::nullopt);
}

void ConversationViewController::markShownRead(const QVChatRows::Row& row) {
    if (!row.shown->unRead.value_or(false)) {
        return;
    }
    row.shown->unRead = false;
    // Counted no more from the chat queue's next turn: the unread total drops while the chat is open.
    QVChatsManager::sharedInstance().onChatQueueSoon([message = row.message, conversation = conversation_] {
        QVChatsManager::sharedInstance().markMessageRead(message, conversation);
    });
}

// --- Changes ---

void ConversationViewController::askRows(RowsChange change) {
    if (rowsAsked_) {
        changeWaiting_ = changeWaiting_ ? changeWaiting_->mergedWith(change) : change;
        return;
    }
    rowsAsked_ = true;
    changeAsked_ = change;
    // New rows at the bottom the user follows: the window may let its oldest go, far above.
    const bool showingNewest = (change.received || change.added) && checkTableViewInBottom();
    // The main thread never waits for the chat queue: a turn of it takes the window (which the
    // screen holds meanwhile), the new copies are measured on the global queue (a long text takes
    // a while to lay out), and the rows come back.
    QVChatsManager::sharedInstance().chatQueue().async([weak = weakSelf(), conversation = conversation_,
                                                        kept = rows_.copiesToKeep(), type = conversationType_,
                                                        width = tableView_->frame().size.width, showingNewest] {
        QVChatsManager::sharedInstance().holdWindow(conversation, weak, showingNewest);
        auto taken = std::make_shared<QVChatRows::Taken>(QVChatRows::take(*conversation, kept));
        DispatchQueue::global().async([weak, taken, type, width] {
            QVChatRows::measureCopies(*taken, type, width);
            DispatchQueue::main().async([weak, taken] {
                if (const auto self = weak.lock(); self && !self->left_) {
                    self->rowsArrived(std::move(*taken));
                }
            });
        });
    });
}

void ConversationViewController::rowsArrived(QVChatRows::Taken taken) {
    rowsAsked_ = false;
    const RowsChange change = changeAsked_;
    const bool atBottom = checkTableViewInBottom();
    // Rows coming in above (an older page) or going there (the window letting its oldest go)
    // move nothing the user looks at: the first message in sight keeps its place on the screen
    // (its separator may go).
    const bool keepPlace = change.olderPage || (change.received && !atBottom && !change.added && !change.opening);
    const CGPoint offset = tableView_->contentOffset();
    const std::shared_ptr<QVMessage> inSight = keepPlace ? firstMessageInSight() : nullptr;
    const double onScreen = inSight ? rowTop(inSight) - offset.y : 0;

    rows_.apply(std::move(taken));
    if (markStaleChangedWhileTaking() && !changeWaiting_) {
        changeWaiting_ = RowsChange{};
    }
    tableView_->reloadData();
    offerOlderPages();
    if (change.opening) {
        tableViewScrollToBottomAnimated(false);
    } else if (change.added || (change.received && atBottom)) {
        tableViewScrollToBottomAnimated(true);
    } else if (change.received) {
        tableView_->setContentOffset(offset);
        displayNewMessageTip();
    }
    if (change.cleared) {
        removeRefreshControl();
    }
    if (change.olderPage) {
        endOldPageLoad();
    }
    if (inSight && rows_.indexOf(*inSight)) {
        tableView_->layoutIfNeeded();
        tableView_->setContentOffset(CGPointMake(0, rowTop(inSight) - onScreen));
    }
    if (changeWaiting_) {
        askRows(*std::exchange(changeWaiting_, std::nullopt));
    }
}

std::shared_ptr<QVMessage> ConversationViewController::firstMessageInSight() const {
    const double top = tableView_->contentOffset().y;
    for (std::size_t i = 0; i < rows_.count(); ++i) {
        const QVChatRows::Row& row = rows_.at(i);
        if (!row.shown->isTimeSeparator() && CGRectGetMaxY(tableView_->rectForRowAtIndexPath(rowPath(i))) > top) {
            return row.message;
        }
    }
    return nullptr;
}

double ConversationViewController::rowTop(const std::shared_ptr<QVMessage>& message) const {
    const std::optional<std::size_t> index = message ? rows_.indexOf(*message) : std::nullopt;
    return index ? tableView_->rectForRowAtIndexPath(rowPath(*index)).origin.y : 0.0;
}

void ConversationViewController::rowsChangedInWindow() {
    rows_.markAllStale();
    askRows({});
}

void ConversationViewController::reloadTableView(std::int32_t operation) {
    if (!tableView_) {
        return;
    }
    switch (operation) {
        case QVConversation::kOperationAdded:
            askRows({.added = true});
            break;
        case QVConversation::kOperationReceived:
            askRows({.received = true});
            break;
        case QVConversation::kOperationRemoved:
            askRows({});
            break;
        case QVConversation::kOperationCleared:
            askRows({.cleared = true});
            break;
        default:
            break;
    }
}

void ConversationViewController::messageStateChanged(const std::shared_ptr<QVMessage>& message) {
    if (!tableView_ || left_) {
        return;
    }
    if (!rows_.indexOf(*message)) {
        // The rows on their way may hold it as it was before this change: looked at as they come.
        if (rowsAsked_) {
            changedWhileTaking_.push_back(message);
        }
        return;
    }
    rows_.markStale(*message);
    askRows({});
}

bool ConversationViewController::markStaleChangedWhileTaking() {
    bool marked = false;
    for (const std::shared_ptr<QVMessage>& message : std::exchange(changedWhileTaking_, {})) {
        if (rows_.indexOf(*message)) {
            rows_.markStale(*message);
            marked = true;
        }
    }
    return marked;
}

bool ConversationViewController::checkTableViewInBottom() const {
    if (!tableView_) {
        return true;
    }
    const double visible = tableView_->frame().size.height;
    return tableView_->contentSize().height - (tableView_->contentOffset().y + visible) < kBottomSlack;
}

void ConversationViewController::tableViewScrollToBottomAnimated(bool animated) {
    if (tableView_ && rows_.count() > 0) {
        tableView_->scrollToRowAtIndexPath(rowPath(rows_.count() - 1), UITableViewScrollPosition::Bottom, animated);
    }
}

bool ConversationViewController::isShowingNewMessageTip() const {
    return newMessageTip_ && !newMessageTip_->isHidden();
}

void ConversationViewController::displayNewMessageTip() {
    if (!newMessageTip_ || isShowingNewMessageTip()) {
        return;
    }
    view()->bringSubviewToFront(newMessageTip_.get());
    newMessageTip_->setHidden(false);
    // The timer is the screen's, so it never outlives it.
    newMessageTipTimer_ = Timer::scheduled(std::chrono::milliseconds(static_cast<int>(kNewMessageTipSeconds * 1000)),
                                           false, [this] { newMessageTip_->setHidden(true); });
}

// --- Older pages ---

void ConversationViewController::loadOldMessage() {
    if (loadingOldMessages_) {
        return;
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    if (chats.faceOf(*conversation_).cursor <= 0) {
        endOldPageLoad();
        return;
    }
    loadingOldMessages_ = true;
    // The page comes on the chat queue; the rows change on the main thread only.
    chats.readPrePageMessageToConversation(
        conversation_, [weak = weakSelf()](std::vector<std::shared_ptr<QVMessage>> page) {
            DispatchQueue::main().async([weak, size = page.size()] {
                if (const auto self = weak.lock(); self && !self->left_) {
                    self->oldPageArrived(size);
                }
            });
        });
}

void ConversationViewController::oldPageArrived(std::size_t pageSize) {
    if (pageSize == 0) {
        endOldPageLoad();
        return;
    }
    askRows({.olderPage = true});
}

void ConversationViewController::endOldPageLoad() {
    loadingOldMessages_ = false;
    if (refreshControl_) {
        refreshControl_->stopAnimating();
    }
    if (QVChatsManager::sharedInstance().faceOf(*conversation_).cursor <= 0) {
        removeRefreshControl();
    }
}

void ConversationViewController::removeRefreshControl() {
    if (refreshControl_) {
        refreshControl_->removeFromSuperview();
        refreshControl_ = nullptr;
    }
}

// --- Taps and card actions ---

void ConversationViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const QVMessage& message = *rows_.at(indexPath.row).shown;
    UINavigationController* navigation = navigationController();
    switch (message.content_type.value_or(-1)) {
        case QVMessage::kSharedPostContent:
            // Only the post's id is taken from the peer's card; its page asks the server for the rest.
            if (const auto shared = message.getPublishAtom(); shared && shared->id) {
                auto post = std::make_shared<QVPublishAtom>();
                post->id = shared->id;
                post->type = shared->type;
                if (shared->isActivity()) {
                    QVPostNavigation::pushActivityDetail(navigation, post);
                } else {
                    QVPostNavigation::pushPostDetail(navigation, post, {});
                }
            }
            break;
        case QVMessage::kSharedGroupContent:
            // The card is the sender's copy: the page starts from its public face only.
            if (const auto group = message.getShareObjectType() == 0 ? message.getGroup() : nullptr) {
                RuvuGroupDetailViewController::openSeenGroup(navigation, *group);
            }
            break;
        default:
            break;
    }
}

void ConversationViewController::scrollViewWillBeginDragging(UIScrollView*) {
    if (GlobalData::sharedInstance().keyboardIsVisible() && inputView_) {
        inputView_->dismissKeyboard();
    }
}

void ConversationViewController::avatarActionFromMessage(const std::shared_ptr<QVMessage>& message) {
    if (message && message->sender) {
        QVPostNavigation::pushUserHomePage(navigationController(), message->sender);
    }
}

void ConversationViewController::resendMessageWhenFailed(const std::shared_ptr<QVMessage>& message) {
    if (const std::shared_ptr<QVMessage> live = message ? rows_.liveMessageOf(*message) : nullptr) {
        // Its new state comes back as a send's does, and the row follows it.
        QVChatsManager::sharedInstance().onChatQueueSoon([live, conversation = conversation_] {
            QVChatsManager::sharedInstance().resendMessage(live, conversation);
        });
    }
}

void ConversationViewController::browserImage(const std::shared_ptr<QVMessage>& message) {
    if (!message) {
        return;
    }
    // The rows' copies: the browser never walks the chat's own list, which the chat queue grows
    // and a send rewrites meanwhile.
    NotificationCenter::defaultCenter().post(Notification{
        kImageBrowerFromConversation, std::any(MessagePictureObject{message, rows_.shownPictures()}), nullptr, {}});
}

void ConversationViewController::deleteMessage(const std::shared_ptr<QVMessage>& message) {
    const std::shared_ptr<QVMessage> live = message ? rows_.liveMessageOf(*message) : nullptr;
    if (!live) {
        return;
    }
    // The rows go now, with a fade; the chat queue removes the message in a turn of its own,
    // whose removal signal takes the rows again.
    std::vector<NSIndexPath> paths;
    for (const std::size_t row : rows_.removeShowing(*live)) {
        paths.push_back(rowPath(row));
    }
    tableView_->deleteRowsAtIndexPaths(paths, UITableViewRowAnimation::Fade);
    QVChatsManager::sharedInstance().onChatQueueSoon([live, conversation = conversation_] {
        QVChatsManager::sharedInstance().removeMessage(*live, conversation);
    });
}

}  // namespace quelto
