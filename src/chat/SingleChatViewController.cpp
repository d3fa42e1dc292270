/*
 * Builds the page from the conversation given to `open`, reading the peer while the blocks are
 * made, so the conversation must be set before the view loads. Afterwards the title, switch and
 * name are redrawn by small update methods that read the cached record again, whether a record
 * change or the page's own mute answer calls for it. `muteAsked_` joins the two paths: it keeps a
 * record change from moving the switch while a request is out. Work that finishes later holds the
 * page weakly or not at all, so a closed page is not kept alive by it.
 */
#include "chat/SingleChatViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVConfirmSheet.h"
#include "BaseUI-Kit/QVMutedTitle.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "shell/ViewController.h"
#include "ui/ActionSheet.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UISwitch.h"

namespace quelto {

namespace {

constexpr UIColor kSingleChatBackground = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kSingleChatText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kSingleChatOrange = UIColor::fromRGB(241, 122, 93);
// With these sizes the blocks start 15, 134 (15 + 104 + 15) and 201 (134 + 52 + 15) below the
// title bar. A changed height moves the blocks under it, as `setupUI` adds them up.
constexpr double kBlockGap = 15;
constexpr double kPeerCardHeight = 104;
constexpr double kSettingRowHeight = 52;

}  // namespace

void SingleChatViewController::open(UINavigationController* navigation,
                                    const std::shared_ptr<QVConversation>& conversation) {
    // Without a stack or a chat nothing is made or pushed.
    if (!navigation || !conversation) {
        return;
    }
    auto page = std::make_shared<SingleChatViewController>();
    page->setConversation(conversation);
    navigation->pushViewController(page, true);
}

// `shared_from_this` gives a base pointer, hence the cast. The page must already be owned by a
// shared pointer, as `open` sees to, so this cannot be called from a constructor.
std::weak_ptr<SingleChatViewController> SingleChatViewController::weakSelf() {
    return std::static_pointer_cast<SingleChatViewController>(shared_from_this());
}

void SingleChatViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kSingleChatBackground);
    setupNav();
    setupUI();
    // Comes last because the redraw uses the switch and the name label without a null check, and
    // `setupUI` is what makes them.
    setKVO();
}

// --- The peer ---

std::shared_ptr<QVFriend> SingleChatViewController::targetFriend() const {
    return conversation_ ? QVChatsManager::sharedInstance().getConversationTargetFriend(*conversation_) : nullptr;
}

std::shared_ptr<QVUser> SingleChatViewController::targetUser() const {
    return conversation_ ? QVChatsManager::sharedInstance().getConversationTargetUser(*conversation_) : nullptr;
}

bool SingleChatViewController::isMuted() const {
    return conversation_ && QVChatsManager::sharedInstance().getDisturbStateByConversation(*conversation_);
}

// --- Building ---

void SingleChatViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("SINGLE_CHAT_TITLE"));
    // The label is found by its type inside the bar. This plain pointer does not own it and may be
    // null, which `updateTitle` checks.
    titleLable_ = bar->findViewOfType<UILabel>();
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    updateTitle();
}

void SingleChatViewController::setupUI() {
    double y = kTitleBarHeight + kBlockGap;
    setupPeerCard(y);
    y += kPeerCardHeight + kBlockGap;
    setupMuteRow(y);
    y += kSettingRowHeight + kBlockGap;
    setupClearRow(y);
}

// The width is the view's at the moment of the call; the rows read it back from the block's frame
// to place what they hold.
std::shared_ptr<UIView> SingleChatViewController::insertBlock(double y, double height) {
    auto block = QVUtils::insertView(CGRectMake(0, y, view()->frame().size.width, height), view());
    block->setBackgroundColor(UIColor::whiteColor());
    block->layer().borderWidth = 0.5;
    block->layer().borderColor = UIColor::lightGrayColor();
    return block;
}

void SingleChatViewController::setupPeerCard(double y) {
    auto card = insertBlock(y, kPeerCardHeight);
    avatarView_ = std::make_shared<QVAvatarView>(CGRectMake(15, 10, 60, 60));
    card->addSubview(avatarView_);
    if (const auto user = targetUser()) {
        avatarView_->setUser(*user);
    }
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { targetUserAction(); }, avatarView_.get());
    // The name sits right under the avatar (10 + 60 = 70) with the same left edge and width, so
    // centred text lines up with the picture. The add button follows 15 to the right: 15 + 60 + 15
    // = 90.
    userNickNameLable_ = QVUtils::insertLabel(CGRectMake(15, 70, 60, 24), "", card.get());
    userNickNameLable_->setFont(UIFont::systemFontOfSize(14));
    userNickNameLable_->setTextAlignment(NSTextAlignment::Center);
    userNickNameLable_->setTextColor(kSingleChatText);
    updateUserNickname();
    addButton_ = QVUtils::insertBgImgBtn(CGRectMake(90, 10, 60, 60), UIImage::imageNamed("addpeople_btn_default"),
                                         card.get());
    addButton_->setAccessibilityLabel(NSLocalizedString("GROUP_ADD_MEMBER"));
    addButton_->setBackgroundImage(UIImage::imageNamed("addpeople_btn_press"), UIControlStateHighlighted);
    addButton_->addTarget(this, &SingleChatViewController::plusAction, UIControlEventTouchUpInside);
}

void SingleChatViewController::setupMuteRow(double y) {
    auto row = insertBlock(y, kSettingRowHeight);
    const double width = row->frame().size.width;
    // Text and switch are 15 apart, and the switch is 15 from the edge: in a row 320 wide the text
    // runs from 15 to 240 and the switch from 255 to 305.
    auto text = QVUtils::insertLabel(CGRectMake(15, 0, width - 95, kSettingRowHeight),
                                     NSLocalizedString("SINGLE_CHAT_NO_DISTURB"), row.get());
    text->setFont(UIFont::systemFontOfSize(14));
    text->setTextColor(kSingleChatText);
    noDisturbSwitch_ = std::make_shared<UISwitch>(CGRectMake(width - 65, 10, 50, 30));
    noDisturbSwitch_->setOnTintColor(kSingleChatOrange);
    // No request is out on a fresh page, so this takes the cached state.
    showMuteSwitch();
    // Without a friendship record there is no one to mute.
    noDisturbSwitch_->setEnabled(targetFriend() != nullptr);
    noDisturbSwitch_->addTarget(this, &SingleChatViewController::noDisAction, UIControlEventValueChanged);
    row->addSubview(noDisturbSwitch_);
}

void SingleChatViewController::setupClearRow(double y) {
    clearRow_ = insertBlock(y, kSettingRowHeight);
    auto text = QVUtils::insertLabel(CGRectMake(15, 0, clearRow_->frame().size.width - 30, kSettingRowHeight),
                                     NSLocalizedString("SINGLE_CHAT_CLEAR_MESSAGE"), clearRow_.get());
    text->setFont(UIFont::boldSystemFontOfSize(15));
    text->setTextColor(kSingleChatOrange);
    text->setTextAlignment(NSTextAlignment::Center);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { clearMessageAction(); }, clearRow_.get());
}

// --- Title and name ---

void SingleChatViewController::updateTitle() {
    if (!titleLable_) {
        return;
    }
    titleLable_->setAttributedText(QVMutedTitle::text(NSLocalizedString("SINGLE_CHAT_TITLE"), isMuted()));
}

void SingleChatViewController::showMuteSwitch() {
    // While this page's own request waits, the switch stays where the user put it.
    if (!muteAsked_) {
        noDisturbSwitch_->setOn(isMuted());
    }
}

// The name comes from the friendship record, not from the user shown in the avatar, so a peer
// without a record has an empty label here.
void SingleChatViewController::updateUserNickname() {
    const auto record = targetFriend();
    userNickNameLable_->setText(record ? record->getFriendDisplayName().value_or("") : "");
}

void SingleChatViewController::setKVO() {
    base_cleanKVO();
    base_setupKVO();
    // A friendship record is changed in place and then announced; the page redraws what it
    // shows of it on the main queue while it lives.
    const auto redraw = [weak = weakSelf()] {
        DispatchQueue::main().async([weak] {
            if (const auto self = weak.lock()) {
                self->updateTitle();
                self->showMuteSwitch();
                self->updateUserNickname();
            }
        });
    };
    // The notification's content is ignored: news about any friend makes the page read its own
    // peer from the cache again, which costs little and needs no matching.
    observeBroadcast(QVContactsManager::kFriendInfoUpdateMessage, [redraw](const Notification&) { redraw(); });
    if (const auto record = targetFriend()) {
        kvoController()->keep(record->aliasChanged.observe(redraw));
        // A record may come without its user; then only the alias is followed.
        if (record->friend_info) {
            kvoController()->keep(record->friend_info->profileChanged.observe(redraw));
        }
    }
}

// --- Muting ---

void SingleChatViewController::noDisAction() {
    const auto user = targetUser();
    if (!user) {
        noDisturbSwitch_->setOn(false);
        return;
    }
    // Raised before sending, or a redraw arriving during the wait would put the switch back to the
    // old cached state.
    muteAsked_ = true;
    showWaittingView();
    RestCall<QVFriendOperationResponse>{
        .request = {.method = HTTPMethod::PATCH,
                    .url = NetWorkCore::urlWithPath("/friend/" + std::to_string(user->id) + "/"),
                    .parameters = {{"disturb_mode", noDisturbSwitch_->isOn()}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVFriendOperationResponse>::Result& result) {
                // An answer without a record counts as a refusal even if the request succeeded,
                // because there is nothing to put in the cache.
                const bool accepted = result.success && result.response && result.response->data;
                // The server has changed the record: the cache follows, whether or not the page
                // is still there.
                if (accepted) {
                    // The cache is filled before the page is told: `muteAnswered` draws from the
                    // cache and would otherwise show the state before the change.
                    QVContactsManager::sharedInstance().insertFriend(result.response->data);
                }
                if (const auto self = weak.lock()) {
                    self->muteAnswered(accepted);
                }
            },
    }
        .send();
}

void SingleChatViewController::muteAnswered(bool accepted) {
    // Must be lowered before `showMuteSwitch`, which leaves the switch alone while it is set.
    // After a refused switch-on the cached record still says unmuted, so the switch returns to off
    // and the alert follows.
    muteAsked_ = false;
    hideWaittingView();
    // The record holds what the server last agreed to.
    updateTitle();
    showMuteSwitch();
    if (!accepted) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("FRIEND_NO_DISTURB_FAILED"));
    }
}

// --- Clearing the history ---

void SingleChatViewController::clearMessageAction() {
    // The page keeps the sheet only weakly, and the confirm action does nothing if the page has
    // gone by then.
    clearSheet_ = QVConfirmSheet::show("SINGLE_CHAT_CLEAR_MESSAGE_ALERT", view(), [weak = weakSelf()] {
        if (const auto self = weak.lock()) {
            self->clearMessage();
        }
    });
}

void SingleChatViewController::clearMessage() {
    // Nothing is sent to the server: only this device forgets the messages.
    showWaittingViewWithBlock([conversation = conversation_] {
        QVChatsManager::sharedInstance().clearMessageInConversation(conversation);
    });
}

// A sheet that is gone and one that is merely hidden both give null. The returned pointer does not
// keep the sheet alive.
ActionSheet* SingleChatViewController::clearSheet() const {
    const auto sheet = clearSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

// --- The peer's page and a group chat from here ---

void SingleChatViewController::targetUserAction() {
    if (const auto user = targetUser()) {
        QVPostNavigation::openUserHomePage(navigationController(), user);
    }
}

// A group chat from this one: the peer is chosen already and cannot be unchosen.
void SingleChatViewController::plusAction() {
    auto picker = std::make_shared<ChooseContactsViewController>();
    picker->needShowHeader = true;
    picker->contactMode = ChooseContactsViewController::kModeChat;
    // Without a friendship record the picker still opens, with nobody chosen beforehand.
    if (const auto peer = targetFriend()) {
        picker->setUncancelableSelectFriends({peer});
    }
    // The handler is a static method, so the picker carries no pointer back to this page and may
    // outlive it.
    picker->chooseConversationHandle = &SingleChatViewController::conversationAction;
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(picker), true);
    }
}

void SingleChatViewController::conversationAction(const std::shared_ptr<QVConversation>& conversation) {
    // The page does not touch its own navigation stack here; whoever listens for the message
    // decides what is shown.
    NotificationCenter::defaultCenter().post(ViewController::kConversationMessage, conversation);
}

}  // namespace quelto
