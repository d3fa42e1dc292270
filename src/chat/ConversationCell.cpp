#include "chat/ConversationCell.h"

#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr UIColor kTitleColor = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kPointColor = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kLineColor = UIColor::fromRGB(204, 204, 204);

// The localised text shown for a newest message of `message`'s kind.
std::string newestMessagePreview(const QVMessage& message) {
    switch (message.content_type.value_or(QVMessage::kTextContent)) {
        case QVMessage::kTextContent:
        case QVMessage::kAlertContent:
            return message.text.value_or("");
        case QVMessage::kPictureContent:
            return NSLocalizedString("CHAT_TYPE_IMAGE");
        case QVMessage::kVideoContent:
            return NSLocalizedString("CHAT_TYPE_VIDEO");
        case QVMessage::kVoiceContent:
            return NSLocalizedString("CHAT_TYPE_AUDIO");
        case QVMessage::kSharedPostContent: {
            const auto post = message.getPublishAtom();
            const std::int32_t kind = post ? post->getAtomType() : 0;
            if (kind & QVPublishAtom::kAtomActivity) {
                return NSLocalizedString("CHAT_TYPE_SHARE_ACTIVITY");
            }
            return NSLocalizedString((kind & QVPublishAtom::kAtomVote) ? "CHAT_TYPE_SHARE_VOTE" : "CHAT_TYPE_SHARE_BLOG");
        }
        case QVMessage::kSharedGroupContent:
            return message.getShareObjectType() == 0 ? NSLocalizedString("CHAT_TYPE_SHARE_GROUP") : "";
        default:
            return "";
    }
}

TextAttributes previewAttributes(const UIColor& color) {
    TextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(14);
    attributes.foregroundColor = color;
    return attributes;
}

}  // namespace

// --- What the row shows ---

ConversationCell::Summary ConversationCell::summaryOf(const QVConversation& conversation) {
    const QVConversation::Face face = QVChatsManager::sharedInstance().faceOf(conversation);
    return Summary{face.type, face.fromUser, face.newest, face.draftText};
}

NSAttributedString ConversationCell::previewOf(const Summary& summary) {
    const UIColor gray = UIColor::darkGrayColor();
    if (summary.draftText) {
        NSAttributedString preview(NSLocalizedString("CHAT_TYPE_DRAFT"), previewAttributes(kPointColor));
        preview.appendAttributedString(NSAttributedString(*summary.draftText, previewAttributes(gray)));
        return preview;
    }
    if (!summary.newest) {
        return NSAttributedString("", previewAttributes(gray));
    }
    return NSAttributedString(newestMessagePreview(*summary.newest), previewAttributes(gray));
}

std::string ConversationCell::timeOf(const Summary& summary) {
    const std::optional<Date> sent =
        summary.newest ? IOS8601::dateFromISO8601(summary.newest->send_time) : std::nullopt;
    return sent ? QVUtils::getDateString(*sent) : "";
}

// --- The row ---

ConversationCell::ConversationCell(double tableViewWidth)
    : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier), tableViewWidth_(tableViewWidth) {
    selectionStyle = UITableViewCellSelectionStyle::Gray;
    setFrame(CGRectMake(0, 0, tableViewWidth_, kHeight));
    setupViews();
}

void ConversationCell::setupViews() {
    const double width = tableViewWidth_;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, width, kHeight), contentView());
    avatarImageView_ = QVUtils::insertImgView(CGRectMake(6, 6, 48, 48), nullptr, containView_.get());
    avatarImageView_->modifyToAvatarEffect();
    // A tap on the avatar opens whom the chat is with; anywhere else on the row, the chat.
    avatarImageView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(
        this,
        [this](UIGestureRecognizer*) {
            if (avatarAction && conversationAtom_) {
                avatarAction(conversationAtom_);
            }
        },
        avatarImageView_.get());
    nicknameLable_ = QVUtils::insertLabel(CGRectMake(60, 0, width - 166, 30), "", containView_.get());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(kTitleColor);
    messageLable_ = QVUtils::insertLabel(CGRectMake(60, 30, width - 104, 30), "", containView_.get());
    messageLable_->setFont(UIFont::systemFontOfSize(14));
    messageLable_->setTextColor(UIColor::darkGrayColor());
    timeLable_ = QVUtils::insertLabel(CGRectMake(width - 106, 0, 100, 20), "", containView_.get());
    timeLable_->setFont(UIFont::systemFontOfSize(12));
    timeLable_->setTextColor(UIColor::darkGrayColor());
    timeLable_->setTextAlignment(NSTextAlignment::Right);
    redPointLable_ = QVUtils::insertLabel(CGRectMake(width - 14, 26, 8, 8), "", containView_.get());
    redPointLable_->setBackgroundColor(kPointColor);
    redPointLable_->layer().cornerRadius = 4;
    redPointLable_->layer().masksToBounds = true;
    QVUtils::markRedPoint(*redPointLable_, "");
    noDisturbImageView_ = QVUtils::insertImgView(CGRectMake(width - 14, 40, 10, 12),
                                                 UIImage::imageNamed("not-disturb"), containView_.get());
    speratorLine_ = QVUtils::insertSPLine(CGRectMake(0, 59.5, width, 0.5), kLineColor, containView_.get());
}

void ConversationCell::setConversation(std::shared_ptr<QVConversation> conversation) {
    conversationAtom_ = std::move(conversation);
    updateUI();
    observeConversation();
}

void ConversationCell::updateUI() {
    updateTitleAndAvatar();
    updateFace();
    updateMuteMark();
}

void ConversationCell::updateFace() {
    const QVConversation::Face face =
        conversationAtom_ ? QVChatsManager::sharedInstance().faceOf(*conversationAtom_) : QVConversation::Face{};
    const Summary summary{face.type, face.fromUser, face.newest, face.draftText};
    messageLable_->setAttributedText(previewOf(summary));
    timeLable_->setText(timeOf(summary));
    redPointLable_->setHidden(face.unreadCount == 0);
}

void ConversationCell::updateTitleAndAvatar() {
    if (!conversationAtom_) {
        return;
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    nicknameLable_->setText(chats.getConversationTitle(*conversationAtom_).value_or(""));
    const GlobalData& global = GlobalData::sharedInstance();
    const bool group = summaryOf(*conversationAtom_).type == QVConversation::kGroupChat;
    avatarImageView_->setImageFromURL(
        chats.getConversationURL(*conversationAtom_),
        UIImage::imageNamed(group ? global.defultGroupImage : global.defultUserImage));
}

void ConversationCell::updateUnreadPoint() {
    const bool unread =
        conversationAtom_ && QVChatsManager::sharedInstance().getUnReadMsgCountInConversation(*conversationAtom_) != 0;
    redPointLable_->setHidden(!unread);
}

void ConversationCell::updateMuteMark() {
    const bool muted =
        conversationAtom_ && QVChatsManager::sharedInstance().getDisturbStateByConversation(*conversationAtom_);
    noDisturbImageView_->setHidden(!muted);
}

// --- Observations ---

void ConversationCell::observeConversation() {
    ++observation_;
    base_setupKVO();
    observedUser_.reset();
    if (!conversationAtom_) {
        return;
    }
    KVOController& kvo = *kvoController();
    // The chat's change comes with its face: the newest message and the unread point together.
    kvo.observe<std::int32_t>(conversationAtom_->messageOperation,
                              [react = mainQueueReaction(*this, &ConversationCell::observation_,
                                                         &ConversationCell::updateFace)](const auto&) { react(); });
    kvo.observe<std::int64_t>(QVChatsManager::sharedInstance().unReadMsgCount,
                              [react = mainQueueReaction(*this, &ConversationCell::observation_,
                                                         &ConversationCell::updateUnreadPoint)](const auto&) {
                                  react();
                              });
    const Summary summary = summaryOf(*conversationAtom_);
    if ((observedUser_ = summary.fromUser)) {
        kvo.keep(observedUser_->profileChanged.observe(
            mainQueueReaction(*this, &ConversationCell::observation_, &ConversationCell::updateTitleAndAvatar)));
    }
    // The peer's record or the group may come after the chat (the friend list answers after a
    // drained message): the row shows them once its list changes.
    QVContactsManager& people = QVContactsManager::sharedInstance();
    kvo.observe<std::int64_t>(
        summary.type == QVConversation::kGroupChat ? people.groupsCount : people.friendCount,
        [react = mainQueueReaction(*this, &ConversationCell::observation_, &ConversationCell::updateUI)](
            const auto&) { react(); });
    if (summary.type == QVConversation::kGroupChat) {
        observeGroup();
        return;
    }
    // A friend's record changes in place (a new alias, muting) and is then announced.
    kvo.keep(NotificationCenter::defaultCenter().addObserver(
        QVContactsManager::kFriendInfoUpdateMessage,
        [react = mainQueueReaction(*this, &ConversationCell::observation_, &ConversationCell::updateUI)](
            const Notification&) { react(); }));
    if (const auto record = QVChatsManager::sharedInstance().getConversationTargetFriend(*conversationAtom_)) {
        kvo.keep(record->aliasChanged.observe(
            mainQueueReaction(*this, &ConversationCell::observation_, &ConversationCell::updateTitleAndAvatar)));
    }
}

void ConversationCell::observeGroup() {
    const std::optional<std::int64_t> groupID =
        QVChatsManager::sharedInstance().getConversationOutReceive(*conversationAtom_);
    const auto group = groupID ? QVContactsManager::sharedInstance().getChatGroupByID(*groupID) : nullptr;
    if (!group) {
        return;
    }
    KVOController& kvo = *kvoController();
    const auto titleAndAvatar =
        mainQueueReaction(*this, &ConversationCell::observation_, &ConversationCell::updateTitleAndAvatar);
    kvo.observe<std::optional<std::string>>(group->group_name, [titleAndAvatar](const auto&) { titleAndAvatar(); });
    kvo.observe<std::optional<std::string>>(group->icon_url, [titleAndAvatar](const auto&) { titleAndAvatar(); });
    kvo.observe<std::shared_ptr<QVGroupMember>>(
        group->member_info,
        [react = mainQueueReaction(*this, &ConversationCell::observation_, &ConversationCell::updateUI)](
            const auto&) { react(); });
}

// --- The delete button ---

void ConversationCell::setFrame(CGRect frame) {
    QVTableViewCell::setFrame(frame);
    if (UIButton* button = deleteConfirmationButton(); button && button->frame().size.width != kDeleteButtonWidth) {
        styleDeleteButton();
        QVTableViewCell::setFrame(frame);
    }
}

void ConversationCell::styleDeleteButton() {
    UIButton* button = deleteConfirmationButton();
    button->setTitle(std::nullopt, UIControlStateNormal);
    button->setBackgroundColor(kPointColor);
    const auto picture = QVUtils::resizeImage(UIImage::imageNamed("msg_delete"), CGSizeMake(20, 20));
    button->setImage(picture, UIControlStateNormal);
    button->setImage(picture, UIControlStateHighlighted);
    button->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
    CGRect frame = button->frame();
    frame.size.width = kDeleteButtonWidth;
    button->setFrame(frame);
}

}  // namespace quelto
