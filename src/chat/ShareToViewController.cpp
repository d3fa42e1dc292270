/*
 * Lets the user pick the chat that receives a shared post or group. viewDidLoad puts up the title
 * bar, the search strip and the list, and observers reload the list as the chats change. A tapped
 * row, a search result and a chat from the contact picker all end in conversationAction, which
 * attaches the share to the conversation and posts a notification carrying it. What is attached
 * comes from shareToAtom_, shareGroup_ and isGroup_, so these must be set before the user chooses.
 */
#include "chat/ShareToViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/SharetoViewCell.h"
#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/KVOController.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "people/ChooseContactsViewController.h"
#include "publishing/QVPublishAtom.h"
#include "shell/ViewController.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kShareStripGray = UIColor::fromRGB(242, 242, 242);

}  // namespace

ShareToViewController::ShareToViewController() = default;

ShareToViewController::~ShareToViewController() = default;

void ShareToViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    setupNav();
    insertSearchStrip(kShareStripGray, NSLocalizedString("CHOOSE_SHARE_TO_SEARCH"));
    setupTableView();
}

void ShareToViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("CHOOSE_SHARE_TO_TITLE"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
}

void ShareToViewController::setupTableView() {
    // The list goes in first, because the header, the reload and the observers' later reloads all
    // work through tableView_.
    insertSearchedList(SharetoViewCell::kHeight, this, this);
    tableView_->setTableHeaderView(makeHeaderView());
    listConversations();
    observeConversations();
}

// The rows show one snapshot of the chat list, taken at each reload: a snapshot per row could
// list a chat twice and miss another while the chat queue reorders the list.
void ShareToViewController::listConversations() {
    conversations_ = QVChatsManager::sharedInstance().getConversations();
    tableView_->reloadData();
}

void ShareToViewController::observeConversations() {
    base_cleanKVO();
    base_setupKVO();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // The reload is passed to the main queue because it touches the table. The screen may be gone
    // by the time it runs, so it is held weakly and the reload is skipped then. The cast is sound
    // because the pointer was taken from this object.
    const auto relist = [weak = std::weak_ptr<UIViewController>(weak_from_this())](const auto&) {
        DispatchQueue::main().async([weak] {
            if (const auto self = std::static_pointer_cast<ShareToViewController>(weak.lock())) {
                self->listConversations();
            }
        });
    };
    // Both values are watched, since a chat that moves to the top changes the order but leaves the
    // count as it was.
    kvoController()->observe<std::int64_t>(chats.conversationCount, relist);
    kvoController()->observe<bool>(chats.conversationOrderChanged, relist);
}

// The new-chat row over the "recent" strip.
std::shared_ptr<UIView> ShareToViewController::makeHeaderView() {
    const double width = view()->frame().size.width;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, kNewChatRowHeight + kRecentStripHeight));
    newChatRow_ = QVUtils::insertView(CGRectMake(0, 0, width, kNewChatRowHeight), header.get());
    newChatRow_->setBackgroundColor(UIColor::whiteColor());
    newChatRow_->layer().borderWidth = 0.5;
    newChatRow_->layer().borderColor = UIColor::lightGrayColor();
    auto title = QVUtils::insertLabel(CGRectMake(10, 0, width - 20, kNewChatRowHeight),
                                      NSLocalizedString("CHOOSE_SHARE_TO_CREATE_CHAT"), newChatRow_.get());
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(UIColor::fromRGB(50, 50, 50));
    // The arrow sits inside the title label, which starts at 10. For a width of 320 its x is 320 -
    // 32 = 288 in a label 300 wide, so it ends at the label's right edge, 10 from the edge of the
    // row.
    QVUtils::insertImgView(CGRectMake(width - 20 - 12, (kNewChatRowHeight - 12) / 2, 12, 12),
                           UIImage::imageNamed("detail_next_icon"), title.get());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { createChatAction(); }, newChatRow_.get());

    auto recent = QVUtils::insertView(CGRectMake(0, kNewChatRowHeight, width, kRecentStripHeight), header.get());
    recent->setBackgroundColor(kShareStripGray);
    auto latest = QVUtils::insertLabel(CGRectMake(10, 0, width - 20, kRecentStripHeight),
                                       NSLocalizedString("CHOOSE_SHARE_TO_LATEST"), recent.get());
    latest->setFont(UIFont::systemFontOfSize(14));
    latest->setTextColor(UIColor::darkGrayColor());
    return header;
}

// --- The list ---

std::size_t ShareToViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return conversations_.size();
}

std::shared_ptr<UITableViewCell> ShareToViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                       NSIndexPath indexPath) {
    // The cast gives null both when no cell is free and when the cell is of another type; a new
    // one is made in either case.
    auto cell = std::dynamic_pointer_cast<SharetoViewCell>(
        tableView->dequeueReusableCellWithIdentifier(SharetoViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<SharetoViewCell>(tableView->frame().size.width);
    }
    // Set on reused cells too, or they would go on showing their former chat. A row beyond the
    // snapshot gets a null conversation instead of reading past the end.
    cell->setConversation(indexPath.row < conversations_.size() ? conversations_[indexPath.row] : nullptr);
    return cell;
}

void ShareToViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The row is checked against the same snapshot the cells were filled from, so the chat chosen
    // is the one the list was loaded with at that index.
    if (indexPath.row < conversations_.size()) {
        conversationAction(conversations_[indexPath.row]);
    }
}

// Dragging the list ends editing, which puts the search keyboard away.
void ShareToViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

// --- Choosing ---

void ShareToViewController::conversationAction(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    // One thing waits in a chat at a time: what an earlier share left there goes.
    QVChatsManager::sharedInstance().onChatQueue([&] {
        conversation->forwardPublishAtom = isGroup_ ? nullptr : shareToAtom_;
        conversation->forwardGroup = isGroup_ ? shareGroup_ : nullptr;
    });
    // Posted only after the block on the chat queue has set both fields, so whoever opens the chat
    // in answer finds the share already waiting there. The other order could open it with nothing
    // to confirm.
    NotificationCenter::defaultCenter().post(ViewController::kConversationMessage, conversation);
}

void ShareToViewController::createChatAction() {
    auto picker = std::make_shared<ChooseContactsViewController>();
    picker->contactMode = ChooseContactsViewController::kModeShare;
    picker->needShowHeader = true;
    picker->forwardPublish = shareToAtom_;
    picker->forwardGroup = isGroup_ ? shareGroup_ : nullptr;
    // The picker lives on this screen's stack, above it: the chooser outlives its handle's calls.
    picker->chooseConversationHandle = [weak = std::weak_ptr<UIViewController>(weak_from_this())](
                                           const std::shared_ptr<QVConversation>& conversation) {
        if (const auto self = std::static_pointer_cast<ShareToViewController>(weak.lock())) {
            self->conversationAction(conversation);
        }
    };
    // Outside a navigation stack there is nowhere to push, and the picker is simply dropped.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(picker), true);
    }
}

// --- Search ---

void ShareToViewController::search(const std::string& text) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // Searches a fresh list from the manager, not the rows' snapshot, so a result need not match a
    // row index. A chat is entered under its title alone; the entry's second part stays empty.
    searchRecords(text, chats.getConversations(), [&chats](QVConversation& conversation) {
        return QVPeopleSearch::Entry{chats.getConversationTitle(conversation), {}};
    });
}

void ShareToViewController::prepareSearchResultView(ShareToSearchView& results) {
    // The handle keeps a bare pointer to this screen, so the results view must not call it once
    // the screen is gone.
    results.setSelectHandle(
        [this](SharetoViewCell*, const std::shared_ptr<QVConversation>& conversation) { conversationAction(conversation); });
}

}  // namespace quelto
