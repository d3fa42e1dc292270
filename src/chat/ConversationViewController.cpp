// The chat screen's frame: its conversation and what it observes, the title bar, the input area
// that follows the keyboard, the draft, the earpiece hint and leaving.

#include "chat/ConversationViewController.h"

#include <algorithm>
#include <utility>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVChatAudioView.h"
#include "chat/QVChatsManager.h"
#include "chat/SingleChatViewController.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "chat/QVConversation.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "core/SignInSession.h"
#include "feed/QVPostNavigation.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/AVAudioSession.h"
#include "ui/GrowingTextView.h"
#include "ui/NSAttributedString.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// Runs the life of a chat screen from the conversation it is given to the clean-up after it.
// setConversation comes first, since building the views reads the conversation and its type; it
// attaches the observers, whose title changes come back through the main queue. viewDidLoad then
// builds the list, the input area and the bar, and restores the draft. Leaving goes through
// cancelAction, which stores the draft, sets `left_`, queues the clean-up on a background queue
// and pops to the root. `left_` is the shared switch: once it is set, late refreshes are dropped
// and no second draft is stored.
constexpr UIColor kChatPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr const char* kLeaveChatWork = "the chat's clean-up on leaving";

}  // namespace

ConversationViewController::ConversationViewController() = default;

ConversationViewController::~ConversationViewController() = default;

// shared_from_this needs a shared_ptr that already owns the screen, so this can't be used from the
// constructor or the destructor.
std::weak_ptr<ConversationViewController> ConversationViewController::weakSelf() {
    return std::static_pointer_cast<ConversationViewController>(shared_from_this());
}

// Queues the refresh even when called on the main thread, so it runs after the current work. The
// screen is locked only when the turn comes: one that is gone or has been left by then is skipped,
// and one still there is kept alive while `refresh` runs.
void ConversationViewController::onMainWhileAlive(std::function<void(ConversationViewController&)> refresh) {
    DispatchQueue::main().async([weak = weakSelf(), refresh = std::move(refresh)] {
        if (const auto self = weak.lock(); self && !self->left_) {
            refresh(*self);
        }
    });
}

std::shared_ptr<QVConversation> ConversationViewController::chatWithUser(std::int64_t userID) {
    return listedChat(QVConversation::kSingleChat, userID);
}

std::shared_ptr<QVConversation> ConversationViewController::chatWithGroup(std::int64_t groupID) {
    return listedChat(QVConversation::kGroupChat, groupID);
}

// Builds a candidate with its own copy of the signed-in user, so the conversation doesn't share
// that object, and lets the chat manager decide which conversation is listed. Callers must go on
// with the returned one, as a chat listed earlier may take the candidate's place. Somebody must be
// signed in, because the user is dereferenced unchecked.
std::shared_ptr<QVConversation> ConversationViewController::listedChat(std::int32_t type, std::int64_t peerID) {
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = type;
    conversation->fromUser = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
    conversation->toUserOrGroup = peerID;
    return QVChatsManager::sharedInstance().openConversation(std::move(conversation));
}

// The conversation and its type are set before the observers, because observeTitleSources picks
// its sources by `conversationType_`. The type is read once here and not followed later. A null
// conversation counts as a single chat and gets no observers.
void ConversationViewController::setConversation(std::shared_ptr<QVConversation> conversation) {
    conversation_ = std::move(conversation);
    conversationType_ =
        conversation_ ? QVChatsManager::sharedInstance().faceOf(*conversation_).type : QVConversation::kSingleChat;
    base_cleanKVO();
    base_setupKVO();
    observeConversation();
    observeTitleSources();
}

void ConversationViewController::observeConversation() {
    if (!conversation_) {
        return;
    }
    // The chat manager sets it on the main thread, after the window changed.
    kvoController()->observe<std::int32_t>(conversation_->messageOperation, [this](const std::int32_t& operation) {
        // Changes can be announced before the view is built, when there is no table to update, and
        // after leaving, when the rows no longer matter.
        if (isViewLoaded() && !left_) {
            reloadTableView(operation);
        }
    });
    // A send's outcome, on the main thread: only that row's send state changes.
    observeBroadcast(QVChatsManager::kMessageStateMessage, [this](const Notification& note) {
        if (const auto* message = note.objectAs<std::shared_ptr<QVMessage>>(); message && *message) {
            messageStateChanged(*message);
        }
    });
    // A changed name or avatar of a friend: the rows take fresh copies.
    observeBroadcast(QVContactsManager::kFriendInfoUpdateMessage, [this](const Notification&) {
        if (isViewLoaded() && !left_) {
            rowsChangedInWindow();
        }
    });
}

void ConversationViewController::observeTitleSources() {
    if (!conversation_) {
        return;
    }
    // Takes arguments of any type and number, so one handler serves observables with different
    // values. The values are ignored: updateTitle reads everything afresh from the chat manager.
    const auto refresh = [this](const auto&...) {
        onMainWhileAlive([](ConversationViewController& self) { self.updateTitle(); });
    };
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // A group's title depends on the group's own fields, so this branch returns before the friend
    // sources. A group that can't be found is left unobserved.
    if (conversationType_ == QVConversation::kGroupChat) {
        const std::int64_t groupID = chats.faceOf(*conversation_).toUserOrGroup;
        if (const auto group = QVContactsManager::sharedInstance().getChatGroupByID(groupID)) {
            kvoController()->keep(group->member_count.observe(refresh));
            kvoController()->keep(group->group_name.observe(refresh));
            kvoController()->keep(group->member_info.observe(refresh));
        }
        return;
    }
    // The friend list may come after the chat opened (a chat opened at the start).
    kvoController()->keep(QVContactsManager::sharedInstance().friendCount.observe(refresh));
    if (const auto record = chats.getConversationTargetFriend(*conversation_)) {
        kvoController()->keep(record->aliasChanged.observe(refresh));
        if (record->friend_info) {
            kvoController()->keep(record->friend_info->profileChanged.observe(refresh));
        }
    }
}

// --- Building ---

void ConversationViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kChatPageGrey);
    setupNewMessageTip();
    setupTableView();
    setupInputView();
    setupImageBrowerNotification();
    registerBroadcasts();
    setupNav();
    showFowardPublishView();
}

void ConversationViewController::registerBroadcasts() {
    observeBroadcast(ChooseContactsViewController::kForwardFriendMessage, [this](const Notification&) { forwardFinishAction(); });
    observeBroadcast(QVChatsManager::kConversationDeleteMessage,
                     [this](const Notification&) { conversationDeleteAction(); });
    observeBroadcast(QVChatAudioView::kAudioStartMessage, [this](const Notification&) { showEarpieceAction(); });
}

void ConversationViewController::setupNav() {
    insertTitleBar("");
    const double width = view()->frame().size.width;
    // Called after the bar is inserted so that the label it creates lies on top of the bar.
    updateTitle();
    backButton_ = QVUtils::insertBgImgBtn(CGRectMake(10, 24, 40, 40), nullptr, view());
    backButton_->setImage(UIImage::imageNamed("nav_icon_back_default"), UIControlStateNormal);
    QVUtils::nameBackButton(*backButton_);
    backButton_->addTarget(this, &ConversationViewController::cancelAction, UIControlEventTouchUpInside);
    detailButton_ = QVUtils::insertBgImgBtn(CGRectMake(width - 50, 24, 40, 40), nullptr, view());
    // Icons, spoken label and tap target are chosen once, here. The buttons are not rebuilt if
    // another type of conversation is set later.
    const bool group = conversationType_ == QVConversation::kGroupChat;
    detailButton_->setAccessibilityLabel(NSLocalizedString(group ? "GROUP_DETAIL_TITLE" : "SINGLE_CHAT_TITLE"));
    detailButton_->setImage(UIImage::imageNamed(group ? "tab_icon_groups" : "tab_icon_user_white"),
                            UIControlStateNormal);
    detailButton_->setImage(UIImage::imageNamed(group ? "tab_icon_groups_on" : "tab_icon_user"),
                            UIControlStateHighlighted);
    detailButton_->addTarget(this,
                             group ? &ConversationViewController::groupChatDetailAction
                                   : &ConversationViewController::singleChatDetailAction,
                             UIControlEventTouchUpInside);
}

// Creates the label on the first call and afterwards only places and fills it again. Calls before
// the view is loaded are dropped without loss, since setupNav calls it again while building.
void ConversationViewController::updateTitle() {
    if (!isViewLoaded() || !conversation_) {
        return;
    }
    const double width = view()->frame().size.width;
    // Leaves 50 points on each side for the buttons. At a width of 375 the title spans 50 to 325,
    // and the detail button starts at 325. The floor of 0 keeps a view narrower than 100 from
    // giving a negative width.
    const CGRect place = CGRectMake(50, 24, std::max(0.0, width - 100), 40);
    if (!titleLable_) {
        titleLable_ = QVUtils::insertLabel(place, "", view());
        titleLable_->setTextColor(UIColor::whiteColor());
        titleLable_->setTextAlignment(NSTextAlignment::Center);
        titleLable_->setNumberOfLines(2);
        titleLable_->setFont(UIFont::boldSystemFontOfSize(18));
        titleLable_->setAccessibilityTraits(UIAccessibilityTraitHeader);
    }
    titleLable_->setFrame(place);
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // The text is composed from scratch each time, so the mark of an earlier call never lingers or
    // doubles. A conversation without a title gives an empty string, to which the mark can still
    // be added.
    NSAttributedString title(chats.getConversationTitle(*conversation_).value_or(""));
    if (chats.getDisturbStateByConversation(*conversation_)) {
        auto muted = std::make_shared<NSTextAttachment>();
        muted->image = UIImage::imageNamed("not-disturb_white");
        muted->bounds = CGRectMake(0, 0, 12, 13);
        title.appendAttributedString(NSAttributedString(" "));
        title.appendAttributedString(NSAttributedString::attributedStringWithAttachment(muted));
    }
    titleLable_->setAttributedText(title);
}

void ConversationViewController::groupChatDetailAction() {
    if (!conversation_) {
        return;
    }
    const std::int64_t groupID = QVChatsManager::sharedInstance().faceOf(*conversation_).toUserOrGroup;
    RuvuGroupDetailViewController::openGroupOfChat(navigationController(), groupID, conversation_);
}

void ConversationViewController::singleChatDetailAction() {
    if (UINavigationController* navigation = navigationController()) {
        SingleChatViewController::open(navigation, conversation_);
    }
}

// --- The input area ---

void ConversationViewController::setupInputView() {
    const CGSize size = view()->frame().size;
    inputView_ = std::make_shared<QVInputView>(CGRectMake(0, size.height - kInputAreaHeight, size.width, kInputAreaHeight));
    // The container is the view's, so its handlers may reach the screen directly.
    inputView_->setFrameChangeHandle([this](CGRect frame, double duration) { updateFrame(frame, duration); });
    inputView_->setSendAudioHandle([this](const std::string& path) { sendAudio(path); });
    inputView_->setSendTextHandle([this](const std::string& text) { sendText(text); });
    inputView_->setPlusHandle([this] {
        // Editing ends first, so the keyboard isn't up while the picture chooser is offered.
        view()->endEditing(true);
        chooseImageAction();
    });
    view()->addSubview(inputView_);
    inputView_->insertInputBarView();
    QVInputBarView& bar = *inputView_->inputBarView();
    bar.setInputBarType(QVInputBarView::kChatBar);
    bar.setInputBarState(QVInputBarView::kTextState);
    // The draft it was left with, also when that is still on its way to the chat queue: leaving
    // again keeps it.
    const std::optional<std::string> draft =
        conversation_ ? QVChatsManager::sharedInstance().draftTextOf(*conversation_) : std::nullopt;
    if (draft) {
        bar.setInputBarState(QVInputBarView::kTextState);
        bar.inputTextView()->setText(*draft);
    }
}

// Only the origin x and the size of `frame` are used. The y is worked out from the view's height,
// the input area's current height and the keyboard: with 667, 46 and 253 it is 368, and the table
// becomes 368 - 64 = 304 high. With the keyboard down they are 621 and 557.
void ConversationViewController::updateFrame(CGRect frame, double duration) {
    if (!inputView_ || !tableView_) {
        return;
    }
    view()->bringSubviewToFront(inputView_.get());
    const double y = view()->frame().size.height - inputView_->frame().size.height - inputView_->keyboardHeight();
    // The block captures locals by reference, so it must run before this call returns. Only the
    // table's height changes; its top stays where it is.
    UIView::animateWithDuration(duration, [&] {
        inputView_->setFrame(CGRectMake(frame.origin.x, y, frame.size.width, frame.size.height));
        const CGRect table = tableView_->frame();
        tableView_->setFrame(CGRectMake(table.origin.x, table.origin.y, table.size.width,
                                        std::max(0.0, y - kNavigationBarHeight)));
    });
    // The table may just have become shorter, which would leave the newest rows hidden below its
    // end.
    tableViewScrollToBottomAnimated(true);
}

// --- The draft ---

void ConversationViewController::saveDraftMessage() {
    if (!conversation_ || !inputView_ || !inputView_->inputBarView()) {
        return;
    }
    const std::string text = QVUtils::trimmed(inputView_->inputBarView()->inputTextView()->text(), QVUtils::kWhiteSpace);
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    std::shared_ptr<QVMessage> draft;
    if (!text.empty()) {
        const std::optional<std::int64_t> receiver = chats.getConversationOutReceive(*conversation_);
        if (!receiver) {
            return;
        }
        draft = QVMessage::generateOutTextMessage(text, *receiver, conversationType_);
    }
    // In a turn that comes soon, before the clean-up of a leaving the screen asks after it.
    chats.keepDraftSoon(conversation_, std::move(draft));
}

void ConversationViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    // This also runs when another screen covers the chat, and that is when the draft must be kept.
    // After cancelAction it is already stored, and storing it again could land behind the queued
    // clean-up.
    if (!left_) {
        saveDraftMessage();
    }
}

// --- The earpiece hint ---

void ConversationViewController::showEarpieceAction() {
    if (!GlobalData::sharedInstance().user()->earpiece.value_or(false) || !isViewLoaded()) {
        return;
    }
    AVAudioSession::sharedInstance().setCategory(AVAudioSession::Category::PlayAndRecord);
    const double width = view()->frame().size.width;
    if (!earpieceView_) {
        earpieceView_ = std::make_shared<UIView>(CGRectMake(0, kNavigationBarHeight, width, 30));
        earpieceView_->setBackgroundColor(UIColor::blackColor());
        // Icon and label together are 140 wide and centred as one: at a width of 375 the icon
        // starts at 117.5 and the label at 137.5.
        auto icon = QVUtils::insertImgView(CGRectMake((width - 140) / 2, 5, 20, 20),
                                           UIImage::imageNamed("receiver-model-pop"), earpieceView_.get());
        icon->setContentMode(UIViewContentMode::ScaleAspectFit);
        auto label = QVUtils::insertLabel(CGRectMake((width - 140) / 2 + 20, 0, 120, 30),
                                          NSLocalizedString("SETTING_EARPIECE_MODE"), earpieceView_.get());
        label->setTextColor(UIColor::whiteColor());
    }
    earpieceView_->setAlpha(0);
    view()->addSubview(earpieceView_);
    // The animations last about four seconds in all and may outlive the screen, so they hold the
    // hint weakly. It fades in to 0.8 within one second, fades out over three and is then removed.
    const std::weak_ptr<UIView> hint = earpieceView_;
    UIView::animateWithDuration(
        1.0, [hint] { if (const auto view = hint.lock()) view->setAlpha(0.8); },
        [hint](bool) {
            UIView::animateWithDuration(
                3.0, [hint] { if (const auto view = hint.lock()) view->setAlpha(0); },
                [hint](bool) {
                    if (const auto view = hint.lock()) {
                        view->removeFromSuperview();
                    }
                });
        });
}

// --- Leaving ---

void ConversationViewController::conversationDeleteAction() {
    // The broadcast's content is not looked at, so another chat may be the deleted one. The screen
    // leaves only if its own conversation is no longer listed.
    if (conversation_ && !left_ && !QVChatsManager::sharedInstance().checkConversationExist(*conversation_)) {
        cancelAction();
    }
}

void ConversationViewController::releaseRetain() {
    QVViewController::releaseRetain();
    newMessageTipTimer_.reset();
}

// Runs once, so a second tap or a deletion notice after it does nothing. The draft goes first, so
// that the clean-up finds it when judging whether the chat is empty. `left_` is set before the
// pop, whose viewWillDisappear would otherwise store the draft again.
void ConversationViewController::cancelAction() {
    if (left_) {
        return;
    }
    saveDraftMessage();
    left_ = true;
    releaseRetain();
    leaveInBackground();
    if (UINavigationController* navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

void ConversationViewController::leaveInBackground() {
    if (!conversation_) {
        return;
    }
    // The conversation is held strongly because the work may outlast the screen, while the screen
    // is passed weakly, just to name whose hold on the window ends. The session is captured now,
    // at leaving, so work that starts after a change of account is dropped.
    DispatchQueue::global().async([conversation = conversation_, screen = std::weak_ptr<const void>(weakSelf()),
                                   session = SignInSession()] {
        if (!session.isCurrent(kLeaveChatWork)) {
            return;
        }
        QVChatsManager& chats = QVChatsManager::sharedInstance();
        chats.removeConversationIfEmpty(conversation);
        // Asked again because the session may have ended during the removal, and the chat must not
        // then be marked read under another sign-in.
        if (session.isCurrent(kLeaveChatWork)) {
            chats.updateConversationMessageToRead(conversation);
            chats.releaseWindow(conversation, screen);
        }
    });
}

}  // namespace quelto
