#include "chat/ChatsViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVConfirmSheet.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVRowChanges.h"
#include "activities/ActivityRemindViewController.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/ConversationCell.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "comments/LikeCommentManager.h"
#include "comments/NewCommentViewController.h"
#include "comments/NewLikeViewController.h"
#include "core/AnalyticsManager.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVUser.h"
#include "ui/ActionSheet.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

struct ChatsViewController::HeaderRow {
    const char* icon;
    const char* titleKey;
    // The unread flag behind the row's red point.
    Observable<std::int64_t>& (*flag)();
    // Opens the row's screen.
    void (ChatsViewController::*open)();
};

namespace {

constexpr UIColor kChatsTextColor = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kChatsPointColor = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kChatsLineColor = UIColor::fromRGB(204, 204, 204);
constexpr double kChatsStatusBarHeight = 24;
constexpr double kChatsPlusWidth = 60;
constexpr double kChatsPointSide = 8;
constexpr std::uint64_t kStartChatClick = 3;

// Runs `update` on the main queue while the tab lives, whatever thread heard the change.
template <class Value>
std::function<void(const Value&)> chatsTabOnMain(std::weak_ptr<ChatsViewController> weak,
                                                 void (ChatsViewController::*update)()) {
    return [weak = std::move(weak), update](const Value&) {
        DispatchQueue::main().async([weak, update] {
            if (const auto self = weak.lock()) {
                ((*self).*update)();
            }
        });
    };
}

Observable<std::int64_t>& unreadLikesFlag() { return LikeCommentManager::sharedInstance().unReadLikesCount; }
Observable<std::int64_t>& unreadCommentsFlag() { return LikeCommentManager::sharedInstance().unReadCommentsCount; }
Observable<std::int64_t>& unreadActivityAlertsFlag() {
    return QVActivityRemindManager::sharedInstance().unReadAtomsCount;
}

}  // namespace

const std::array<ChatsViewController::HeaderRow, ChatsViewController::kHeaderRowCount>&
ChatsViewController::headerRows() {
    static const std::array<HeaderRow, kHeaderRowCount> kRows = {{
        {"icon_new_like", "CHAT_NEW_LIKE", &unreadLikesFlag, &ChatsViewController::likeAction},
        {"icon_new_comment", "CHAT_NEW_COMMENT", &unreadCommentsFlag, &ChatsViewController::commentAction},
        {"icon_mess_remind", "CHAT_NEW_ACTIVITY", &unreadActivityAlertsFlag, &ChatsViewController::activityAction},
    }};
    return kRows;
}

std::weak_ptr<ChatsViewController> ChatsViewController::weakSelf() {
    return std::static_pointer_cast<ChatsViewController>(shared_from_this());
}

void ChatsViewController::setupView() {
    setupNav();
    setupUI();
    setupKVO();
}

void ChatsViewController::viewVisable() { logFunctionAndLine(); }

void ChatsViewController::viewInVisable() { logFunctionAndLine(); }

// --- The bar ---

void ChatsViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("MAIN_VIEW_TAB_ITEM_MSG"));
    titleLable_ = bar->findViewOfType<UILabel>();
    const double width = bar->frame().size.width;
    auto plus = QVUtils::insertTextBtn(
        CGRectMake(width - kChatsPlusWidth, kChatsStatusBarHeight, kChatsPlusWidth, kTitleBarHeight - kChatsStatusBarHeight),
        "", bar);
    plus->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_START_CHAT"));
    plus->setImage(QVUtils::resizeImage(UIImage::imageNamed("start_chat_default"), CGSizeMake(22, 22)),
                   UIControlStateNormal);
    plus->setImage(QVUtils::resizeImage(UIImage::imageNamed("start_chat_press"), CGSizeMake(22, 22)),
                   UIControlStateHighlighted);
    plus->addTarget(this, &ChatsViewController::plusAction, UIControlEventTouchUpInside);
}

void ChatsViewController::updateTitle(std::int64_t pusherStatus) {
    const char* keys[] = {"CHAT_GETUI_STATUS_UNCONNECT", "CHAT_GETUI_STATUS_CONNECTING", "MAIN_VIEW_TAB_ITEM_MSG"};
    if (titleLable_ && pusherStatus >= 0 && pusherStatus < static_cast<std::int64_t>(std::size(keys))) {
        titleLable_->setText(NSLocalizedString(keys[pusherStatus]));
    }
}

// --- The table and its header ---

void ChatsViewController::setupUI() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight),
                                       UITableViewStyle::Plain, view());
    tableView_->rowHeight = ConversationCell::kHeight;
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setTableHeaderView(getHeaderView());
}

std::shared_ptr<UIView> ChatsViewController::getHeaderView() {
    const double width = view()->frame().size.width;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeaderRowHeight * kHeaderRowCount));
    for (std::size_t index = 0; index < kHeaderRowCount; ++index) {
        headerRowViews_[index] = makeHeaderRow(headerRows()[index], index);
        header->addSubview(headerRowViews_[index]);
    }
    updateRedPoints();
    return header;
}

std::shared_ptr<UIView> ChatsViewController::makeHeaderRow(const HeaderRow& row, std::size_t index) {
    const double width = view()->frame().size.width;
    auto rowView = std::make_shared<UIView>(CGRectMake(0, kHeaderRowHeight * index, width, kHeaderRowHeight));
    rowView->setBackgroundColor(UIColor::whiteColor());
    auto icon = QVUtils::insertImgView(CGRectMake(6, 6, 48, 48), UIImage::imageNamed(row.icon), rowView.get());
    icon->modifyToAvatarEffect();
    auto title = QVUtils::insertLabel(CGRectMake(60, 0, width - 60, kHeaderRowHeight), NSLocalizedString(row.titleKey),
                                      rowView.get());
    title->setFont(UIFont::systemFontOfSize(14));
    title->setTextColor(kChatsTextColor);
    title->setBackgroundColor(UIColor::whiteColor());
    redPoints_[index] = QVUtils::insertLabel(
        CGRectMake(width - 6 - kChatsPointSide, (kHeaderRowHeight - kChatsPointSide) / 2, kChatsPointSide, kChatsPointSide),
        "", rowView.get());
    redPoints_[index]->setBackgroundColor(kChatsPointColor);
    redPoints_[index]->layer().cornerRadius = kChatsPointSide / 2;
    redPoints_[index]->layer().masksToBounds = true;
    // Read out with its row's name, so the screen reader tells which row has news.
    QVUtils::markRedPoint(*redPoints_[index], NSLocalizedString(row.titleKey));
    QVUtils::insertSPLine(CGRectMake(0, kHeaderRowHeight - 0.5, width, 0.5), kChatsLineColor, rowView.get());
    // The row is the tab's own view, so its tap may reach the tab directly.
    QVUtils::addRowTapTarget(this, [this, index](UIGestureRecognizer*) { headerRowAction(index); }, rowView.get());
    return rowView;
}

UIView* ChatsViewController::headerRow(std::size_t index) const {
    return index < kHeaderRowCount ? headerRowViews_[index].get() : nullptr;
}

void ChatsViewController::updateRedPoints() {
    for (std::size_t index = 0; index < kHeaderRowCount; ++index) {
        if (redPoints_[index]) {
            redPoints_[index]->setHidden(headerRows()[index].flag().get() == 0);
        }
    }
}

void ChatsViewController::headerRowAction(std::size_t index) {
    (this->*headerRows()[index].open)();
    AnalyticsManager::sharedInstance().msgPageClickEvent(index);
}

// --- Observations ---

void ChatsViewController::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    KVOController& kvo = *kvoController();
    const std::weak_ptr<ChatsViewController> weak = weakSelf();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    updateTitle(chats.pusherStatus.get());
    kvo.observe<std::int64_t>(chats.pusherStatus, [weak](const std::int64_t& status) {
        DispatchQueue::main().async([weak, status] {
            if (const auto self = weak.lock()) {
                self->updateTitle(status);
            }
        });
    });
    kvo.observe<std::int64_t>(chats.conversationCount, chatsTabOnMain<std::int64_t>(weak, &ChatsViewController::updateRows));
    kvo.observe<bool>(chats.conversationOrderChanged, chatsTabOnMain<bool>(weak, &ChatsViewController::updateRows));
    for (const HeaderRow& row : headerRows()) {
        kvo.observe<std::int64_t>(row.flag(), chatsTabOnMain<std::int64_t>(weak, &ChatsViewController::updateRedPoints));
    }
    // What was listed before the observations began.
    updateRows();
}

void ChatsViewController::updateRows() {
    if (!tableView_) {
        return;
    }
    std::vector<std::shared_ptr<QVConversation>> listed = QVChatsManager::sharedInstance().getConversations();
    const std::shared_ptr<QVConversation> swiped = swipedConversation();
    const QVRowChanges changes = QVRowChanges::between(shown_, listed, swiped ? &swiped : nullptr);
    shown_ = std::move(listed);
    if (changes.empty()) {
        return;
    }
    const auto paths = [](const std::vector<std::size_t>& rows) {
        std::vector<NSIndexPath> indexPaths;
        for (const std::size_t row : rows) {
            indexPaths.push_back(NSIndexPath{0, row});
        }
        return indexPaths;
    };
    tableView_->beginUpdates();
    tableView_->deleteRowsAtIndexPaths(paths(changes.deleted), UITableViewRowAnimation::Fade);
    tableView_->insertRowsAtIndexPaths(paths(changes.inserted), UITableViewRowAnimation::Fade);
    tableView_->endUpdates();
}

std::shared_ptr<QVConversation> ChatsViewController::swipedConversation() const {
    for (UITableViewCell* cell : tableView_->visibleCells()) {
        if (const auto* row = dynamic_cast<ConversationCell*>(cell); row && row->deleteConfirmationButton()) {
            return row->conversationAtom();
        }
    }
    return nullptr;
}

// --- Rows ---

std::size_t ChatsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) { return shown_.size(); }

std::shared_ptr<UITableViewCell> ChatsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                     NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ConversationCell>(
        tableView->dequeueReusableCellWithIdentifier(ConversationCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ConversationCell>(tableView->frame().size.width);
    }
    cell->avatarAction = [this](const std::shared_ptr<QVConversation>& conversation) {
        avatarActionFromConversation(conversation);
    };
    cell->setConversation(indexPath.row < shown_.size() ? shown_[indexPath.row] : nullptr);
    return cell;
}

std::optional<double> ChatsViewController::tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath) {
    return ConversationCell::kHeight;
}

void ChatsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    debugLog("Begin enter chat");
    const auto* cell = dynamic_cast<ConversationCell*>(tableView->cellForRowAtIndexPath(indexPath));
    if (cell && cell->conversationAtom()) {
        pushConversationViewController(cell->conversationAtom());
    }
    debugLog("End enter chat");
}

// --- Starting a chat ---

void ChatsViewController::plusAction() {
    openContactPicker();
    AnalyticsManager::sharedInstance().msgPageClickEvent(kStartChatClick);
}

void ChatsViewController::conversationAction(const std::shared_ptr<QVConversation>& conversation) {
    if (conversation) {
        pushConversationViewController(conversation);
    }
}

// --- Deleting ---

bool ChatsViewController::tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath) { return true; }

std::optional<std::string> ChatsViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UITableView*, NSIndexPath) {
    return std::string();
}

void ChatsViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView,
                                                                       UITableViewCellEditingStyle style,
                                                                       NSIndexPath indexPath) {
    const auto* cell = dynamic_cast<ConversationCell*>(tableView->cellForRowAtIndexPath(indexPath));
    if (style == UITableViewCellEditingStyle::Delete && cell && cell->conversationAtom()) {
        showDeleteSheet(cell->conversationAtom());
    }
}

void ChatsViewController::showDeleteSheet(const std::shared_ptr<QVConversation>& conversation) {
    const auto main = parent();
    UIView* host = main ? main->view() : view();
    deleteSheet_ = QVConfirmSheet::show("CHAT_DELETE_CONVERSATION", host,
                                        [id = conversation->id] { removeConversationWithID(id); });
}

void ChatsViewController::removeConversationWithID(const std::string& conversationID) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    for (const auto& listed : chats.getConversations()) {
        if (listed->id == conversationID) {
            chats.removeConversation(listed);
            return;
        }
    }
    debugLog("the conversation to delete is gone already");
}

ActionSheet* ChatsViewController::deleteSheet() const {
    const auto sheet = deleteSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

// --- Screens built elsewhere: each records its request until it lands ---

void ChatsViewController::likeAction() { pushOnMainScreen(std::make_shared<NewLikeViewController>()); }

void ChatsViewController::commentAction() { pushOnMainScreen(std::make_shared<NewCommentViewController>()); }

// A group chat's avatar opens the group's page, a one-to-one chat's the person's home page.
void ChatsViewController::avatarActionFromConversation(const std::shared_ptr<QVConversation>& conversation) {
    const auto main = parent();
    if (!conversation || !main) {
        return;
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    const QVConversation::Face face = chats.faceOf(*conversation);
    if (face.type == QVConversation::kGroupChat) {
        RuvuGroupDetailViewController::openGroupOfChat(main->navigationController(), face.toUserOrGroup, nullptr);
    } else if (face.type == QVConversation::kSingleChat) {
        QVPostNavigation::openUserHomePage(main->navigationController(), peerOf(*conversation));
    }
}

// The friend's record, else (someone not among the friends) the person by id: the page fetches
// their profile.
std::shared_ptr<QVUser> ChatsViewController::peerOf(const QVConversation& conversation) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    if (auto user = chats.getConversationTargetUser(conversation)) {
        return user;
    }
    const std::optional<std::int64_t> peerID = chats.getConversationOutReceive(conversation);
    if (!peerID) {
        return nullptr;
    }
    auto user = std::make_shared<QVUser>();
    user->id = *peerID;
    return user;
}

void ChatsViewController::activityAction() { pushOnMainScreen(std::make_shared<ActivityRemindViewController>()); }

// A new chat: the picker gives its chat, then goes (without a movement) for the chat screen.
void ChatsViewController::openContactPicker() {
    auto picker = std::make_shared<ChooseContactsViewController>();
    picker->contactMode = ChooseContactsViewController::kModeChat;
    picker->needShowHeader = true;
    picker->needF2FMenu = true;
    picker->chooseConversationHandle = [weak = weakSelf(), shown = std::weak_ptr<ChooseContactsViewController>(picker)](
                                           const std::shared_ptr<QVConversation>& conversation) {
        const auto tab = weak.lock();
        const auto picker = shown.lock();
        if (!tab || !picker) {
            return;
        }
        if (UINavigationController* navigation = picker->navigationController()) {
            navigation->popViewControllerAnimated(false);
        }
        tab->pushConversationViewController(conversation);
    };
    pushOnMainScreen(std::move(picker));
}

void ChatsViewController::pushConversationViewController(const std::shared_ptr<QVConversation>& conversation) {
    auto chat = std::make_shared<ConversationViewController>();
    chat->setConversation(conversation);
    pushOnMainScreen(chat);
}

// Every screen the tab opens goes on the main screen's navigation stack.
void ChatsViewController::pushOnMainScreen(std::shared_ptr<UIViewController> screen) {
    const auto main = parent();
    if (UINavigationController* navigation = main ? main->navigationController() : nullptr) {
        navigation->pushViewController(std::move(screen), true);
    }
}

}  // namespace quelto
