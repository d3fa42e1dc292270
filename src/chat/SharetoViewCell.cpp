/*
 * Binding a conversation draws the row first and then renews what it listens to. Each later change
 * runs the same path again: title and picture are read afresh from the chats manager, never taken
 * from the change itself. The conversation's type and opener are fetched through the chat queue,
 * while the views are touched on the main thread. `observation_` ties a queued redraw to the
 * binding it was made for, so it must move on with each new conversation.
 */
#include "chat/SharetoViewCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "groups/QVGroup.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// The avatar fills the row's height: 5 above, 42 and 5 below make `kHeight`, 52. Across, 10 + 42 +
// 10 gives 62, where the title starts.
constexpr double kShareRowAvatarSide = 42;

// The chat's type and opener, which belong to the chat queue.
std::pair<std::int32_t, std::shared_ptr<QVUser>> shareRowIdentity(const QVConversation& conversation) {
    // The pair is built on the chat queue and handed back, so the caller holds its own reference
    // to the opener once the queue is left. A chat without a type counts as a single chat.
    return QVChatsManager::sharedInstance().onChatQueue([&] {
        return std::make_pair(conversation.type.value_or(QVConversation::kSingleChat), conversation.fromUser);
    });
}

}  // namespace

SharetoViewCell::SharetoViewCell(double tableViewWidth)
    : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier), tableViewWidth_(tableViewWidth) {
    // The width is the table's and is kept apart from the frame: one changed through
    // `setTableViewWidth` reaches the views at the next `updateUI`.
    selectionStyle = UITableViewCellSelectionStyle::Gray;
    setFrame(CGRectMake(0, 0, tableViewWidth_, kHeight));
}

void SharetoViewCell::setConversation(std::shared_ptr<QVConversation> conversation) {
    conversationAtom_ = std::move(conversation);
    // Drawing comes before observing because it makes the label and the avatar that a redraw
    // writes to.
    updateUI();
    observeConversation();
}

// The views are made once and moved to the width on reuse.
void SharetoViewCell::updateUI() {
    const double width = tableViewWidth_;
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        avatarImageView_ = QVUtils::insertImgView(CGRectMake(10, 5, kShareRowAvatarSide, kShareRowAvatarSide),
                                                  UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage),
                                                  containView_.get());
        avatarImageView_->modifyToAvatarEffect();
        nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
        nicknameLable_->setBackgroundColor(UIColor::whiteColor());
        nicknameLable_->setFont(UIFont::systemFontOfSize(14));
        nicknameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
        speratorLine_ = QVUtils::insertSPLine(CGRectZero, UIColor::lightGrayColor(), containView_.get());
    }
    containView_->setFrame(CGRectMake(0, 0, width, kHeight));
    // The title ends 10 short of the right edge: in a row 320 wide it is 248 wide and runs from 62
    // to 310.
    nicknameLable_->setFrame(CGRectMake(62, 0, width - 72, kHeight));
    speratorLine_->setFrame(CGRectMake(0, kHeight - 0.5, width, 0.5));
    updateConversationImageAndName();
}

void SharetoViewCell::setConversationImage() {
    if (!conversationAtom_) {
        return;
    }
    const GlobalData& global = GlobalData::sharedInstance();
    const std::int32_t type = shareRowIdentity(*conversationAtom_).first;
    if (type != QVConversation::kSingleChat && type != QVConversation::kGroupChat) {
        return;
    }
    avatarImageView_->setImageFromURL(
        QVChatsManager::sharedInstance().getConversationURL(*conversationAtom_),
        UIImage::imageNamed(type == QVConversation::kGroupChat ? global.defultGroupImage : global.defultUserImage));
}

void SharetoViewCell::updateConversationImageAndName() {
    if (!conversationAtom_) {
        return;
    }
    nicknameLable_->setText(QVChatsManager::sharedInstance().getConversationTitle(*conversationAtom_).value_or(""));
    setConversationImage();
}

void SharetoViewCell::observeConversation() {
    // Counted up before the null check, so a redraw still queued for the previous conversation is
    // out of date even when the row now has none.
    ++observation_;
    base_setupKVO();
    if (!conversationAtom_) {
        return;
    }
    KVOController& kvo = *kvoController();
    const auto redraw =
        mainQueueReaction(*this, &SharetoViewCell::observation_, &SharetoViewCell::updateConversationImageAndName);
    const auto [type, fromUser] = shareRowIdentity(*conversationAtom_);
    // The opener is followed in both kinds of chat; only a group chat goes on to the lookups
    // below.
    if (fromUser) {
        kvo.keep(fromUser->profileChanged.observe(redraw));
    }
    if (type != QVConversation::kGroupChat) {
        return;
    }
    const std::optional<std::int64_t> groupID =
        QVChatsManager::sharedInstance().getConversationOutReceive(*conversationAtom_);
    // A group the people manager does not hold is not followed.
    if (const auto group = groupID ? QVContactsManager::sharedInstance().getChatGroupByID(*groupID) : nullptr) {
        kvo.observe<std::optional<std::string>>(group->group_name, [redraw](const auto&) { redraw(); });
        kvo.observe<std::optional<std::string>>(group->icon_url, [redraw](const auto&) { redraw(); });
    }
}

}  // namespace quelto
