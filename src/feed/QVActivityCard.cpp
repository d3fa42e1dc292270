// QVActivityCard: heights, row texts, the button's state and what its taps do.
#include "feed/QVActivityCard.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/QVCardCount.h"
#include "feed/QVCardPictures.h"
#include "feed/QVCardRequest.h"
#include "feed/QVCardStyle.h"
#include "feed/QVCardText.h"
#include "feed/QVCellCard.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// Left of a row's text: icon at 10, 16 wide, 3 of gap; and 10 on the right.
constexpr double kActivityTextInset = 39;
// The description keeps 7 more from the right.
constexpr double kActivityContentInset = 46;

double activityRowLines(bool lineLimit, double limit) {
    return lineLimit ? limit : QVCardText::kUnlimitedLines;
}

UIFont activityRowFont() {
    return UIFont::systemFontOfSize(14);
}

bool isActivityJoined(const QVPublishAtom& post) {
    return post.joined.get().value_or(false);
}

std::string activityTextWithCaption(const char* captionKey,
                                    const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return {};
    }
    return NSLocalizedString(captionKey) + " " + *text;
}

std::string activityTimeText(const std::optional<std::string>& wireTime,
                             IOS8601::LocalTexts& kept) {
    const std::optional<Date> date = IOS8601::dateFromISO8601(wireTime);
    return date ? IOS8601::stringWithoutSecondFromDate(*date, kept) : std::string();
}

// The joined count, and "/limit" when there is one.
std::string membersAgainstLimit(const QVPublishAtom& post) {
    std::string text = std::to_string(QVCardCount::shown(post.joined_count.get()));
    if (const std::int32_t limit = post.max_count.value_or(0); limit != 0) {
        text += "/" + std::to_string(limit);
    }
    return text;
}

}  // namespace

QVActivityCard::QVActivityCard(CGRect frame) : QVBaseCard(frame) {}

QVActivityCard::~QVActivityCard() = default;

std::string QVActivityCard::getTimeString(const QVPublishAtom& post) {
    const std::string start = activityTimeText(post.start_time, post.localTexts());
    const std::string end = activityTimeText(post.end_time, post.localTexts());
    return end.empty() ? start : start + "--\n" + end;
}

std::string QVActivityCard::getEnrollString(const QVPublishAtom& post) {
    return NSLocalizedString("PUBLIC_ACTIVITY_CARD_ENROLL") + " " + membersAgainstLimit(post);
}

std::string QVActivityCard::getAddressString(const QVPublishAtom& post) {
    return activityTextWithCaption("PUBLIC_ACTIVITY_CARD_ADDRESS", post.address);
}

NSAttributedString QVActivityCard::getAttributedAddressString(const QVPublishAtom& post) {
    if (!post.address || post.address->empty()) {
        return NSAttributedString();
    }
    TextAttributes caption;
    caption.font = activityRowFont();
    caption.foregroundColor = QVCardStyle::kTextColor;
    NSAttributedString text(NSLocalizedString("PUBLIC_ACTIVITY_CARD_ADDRESS") + " ", caption);
    TextAttributes link = caption;
    link.foregroundColor = QVColors::kAppGreen;
    text.appendAttributedString(NSAttributedString(*post.address, link));
    return text;
}

std::string QVActivityCard::getContentString(const QVPublishAtom& post) {
    return activityTextWithCaption("PUBLIC_ACTIVITY_CARD_DESCRIPTION", post.text_content);
}

std::string QVActivityCard::getJoinedMemberString(const QVPublishAtom& post) {
    return NSLocalizedString("PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED") + " " +
           membersAgainstLimit(post) + "  ";
}

std::string QVActivityCard::getFriendsJoinedString(const QVPublishAtom& post) {
    // The table's text takes the count where it says "%d"; nothing else in it is a format.
    std::string text = NSLocalizedString("PUBLIC_ATOM_ACTIVITY_FRIEND_JOINED");
    if (const std::size_t at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2,
                     std::to_string(post.activityDetails.get().friends_joined_count.value_or(0)));
    }
    return text;
}

CGSize QVActivityCard::getTitleSize(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return QVCardText::rowSize(post.title.value_or(""), UIFont::boldSystemFontOfSize(15),
                               maxWidth - kActivityTextInset, activityRowLines(lineLimit, 2),
                               post.textLayouts());
}

CGSize QVActivityCard::getTimeSize(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return timeRowSize(getTimeString(post), post, maxWidth, lineLimit);
}

CGSize QVActivityCard::getEnrollSize(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return enrollRowSize(getEnrollString(post), post, maxWidth, lineLimit);
}

CGSize QVActivityCard::getAddressSize(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return addressRowSize(getAddressString(post), post, maxWidth, lineLimit);
}

CGSize QVActivityCard::getContentSize(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return contentRowSize(getContentString(post), post, maxWidth, lineLimit);
}

CGSize QVActivityCard::timeRowSize(const std::string& text, const QVPublishAtom& post,
                                   double maxWidth, bool lineLimit) {
    // An activity without times still has its time row.
    return QVCardText::rowSize(text.empty() ? " " : text, activityRowFont(),
                               maxWidth - kActivityTextInset, activityRowLines(lineLimit, 2),
                               post.textLayouts());
}

CGSize QVActivityCard::enrollRowSize(const std::string& text, const QVPublishAtom& post,
                                     double maxWidth, bool lineLimit) {
    return QVCardText::rowSize(text, activityRowFont(), maxWidth - kActivityTextInset,
                               activityRowLines(lineLimit, 2), post.textLayouts());
}

CGSize QVActivityCard::addressRowSize(const std::string& text, const QVPublishAtom& post,
                                      double maxWidth, bool lineLimit) {
    return QVCardText::rowSize(text, activityRowFont(), maxWidth - kActivityTextInset,
                               activityRowLines(lineLimit, 3), post.textLayouts());
}

CGSize QVActivityCard::contentRowSize(const std::string& text, const QVPublishAtom& post,
                                      double maxWidth, bool lineLimit) {
    return QVCardText::rowSize(text, activityRowFont(), maxWidth - kActivityContentInset,
                               activityRowLines(lineLimit, 3), post.textLayouts());
}

CGSize QVActivityCard::getImageDescriptionHeight(const QVPublishAtom& post, double maxWidth,
                                                 bool /*lineLimit*/) {
    return CGSizeMake(maxWidth, QVCardPictures::rowHeight(post, maxWidth));
}

CGSize QVActivityCard::getFriendsJoinedHeight(const QVPublishAtom& post, double maxWidth,
                                              bool /*lineLimit*/) {
    const bool shown = !isActivityJoined(post) && post.recommend_friend.value_or(false) &&
                       post.activityDetails.get().friends_joined_count.value_or(0) != 0;
    return CGSizeMake(maxWidth, shown ? kPeopleRowHeight : 0);
}

CGSize QVActivityCard::getJoinedMemberHeight(const QVPublishAtom& post, double maxWidth,
                                             bool /*lineLimit*/) {
    const auto& members = post.activityDetails.get().users_joined;
    const bool shown = isActivityJoined(post) && members && !members->empty();
    return CGSizeMake(maxWidth, shown ? kPeopleRowHeight : 0);
}

double QVActivityCard::getCardHeight(const QVPublishAtom& post, const AtomHeightParam& param) {
    const double width = param.width;
    const bool limit = param.lineLimit;
    double height =
        getTitleSize(post, width, limit).height + getTimeSize(post, width, limit).height;
    // With the people row, a member's count row gives way to the members row.
    if (!(param.showFriendJoin && isActivityJoined(post))) {
        height += getEnrollSize(post, width, limit).height;
    }
    height += getAddressSize(post, width, limit).height +
              getContentSize(post, width, limit).height +
              getImageDescriptionHeight(post, width, limit).height;
    if (param.showFriendJoin) {
        height += isActivityJoined(post) ? getJoinedMemberHeight(post, width, limit).height
                                         : getFriendsJoinedHeight(post, width, limit).height;
    }
    return height + 12 + kButtonBlockHeight;
}

QVActivityCard::JoinButtonState QVActivityCard::joinButtonState(const QVPublishAtom& post) {
    constexpr JoinButtonState kInvite{true, "PUBLIC_ATOM_INVITE"};
    constexpr JoinButtonState kEnroll{true, "PUBLIC_ATOM_ENROLL"};
    constexpr JoinButtonState kStarted{false, "PUBLIC_ATOM_ACTIVITY_START"};
    constexpr JoinButtonState kFull{false, "PUBLIC_ATOM_ACTIVITY_MAX_COUNT"};
    if (post.isActivityCanceled()) {
        return {false, "PUBLIC_ATOM_ACTIVITY_CANCEL"};
    }
    if (post.end_time && post.isActivityEnd()) {
        return {false, "PUBLIC_ATOM_ACTIVITY_FINISH"};
    }
    const bool joined = isActivityJoined(post);
    const bool author = post.isCreateBySelf();
    const bool full = post.isActivityMemeberOverflow();
    const bool memberMayInvite = post.isActivityCanShare() && !full;
    if (post.isActivityStarted()) {
        if (post.isActivityEnrollEnd()) {
            return kStarted;
        }
        if (joined) {
            return (author ? !full : memberMayInvite) ? kInvite : kStarted;
        }
        return full ? kStarted : kEnroll;
    }
    if (post.isActivityEnrollEnd()) {
        return {false, "PUBLIC_ATOM_ACTIVITY_DEADLINE"};
    }
    if (joined) {
        if (author) {
            return full ? kFull : kInvite;
        }
        return memberMayInvite ? kInvite : JoinButtonState{false, "PUBLIC_ATOM_ENROLLED"};
    }
    return full ? kFull : kEnroll;
}

void QVActivityCard::enrollAction() {
    if (!atom_ || !operationBtn_) {
        return;
    }
    const std::string title = operationBtn_->titleForState(UIControlStateNormal).value_or("");
    if (title == NSLocalizedString("PUBLIC_ATOM_ENROLL")) {
        if (atom_->check_applicant.value_or(false)) {
            sendApplyCommand();
        } else {
            sendEnrollCommand();
        }
    } else if (title == NSLocalizedString("PUBLIC_ATOM_INVITE")) {
        sendInviteCommand();
    }
}

void QVActivityCard::sendApplyCommand() {
    if (const auto cell = parentCell()) {
        cell->applyActivityAction(atom_);
    }
}

void QVActivityCard::sendInviteCommand() {
    if (inviteFriendsHandle) {
        inviteFriendsHandle(atom_);
    }
}

void QVActivityCard::sendEnrollCommand() {
    if (!QVUtils::checkNetWorkEnable(true) || !contentView_) {
        return;
    }
    const std::shared_ptr<QVPublishAtom> activity = atom_;
    std::weak_ptr<QVActivityCard> weakCard =
        std::static_pointer_cast<QVActivityCard>(shared_from_this());
    QVCardRequest{
        .path = "/activity/" + std::to_string(activity->id) + "/apply/",
        .overlay = {.textKey = "PUBLIC_ATOM_ENROLLING",
                    .background = QVColors::kAppGreen,
                    .cornerRadius = 5},
        .toasts = QVCardRequest::enrolmentToasts("PUBLIC_ATOM_ENROLL_SUCCEED"),
        .onSuccess = [activity, weakCard] { enrolledSucceed(activity, weakCard.lock()); },
    }
        .send(*contentView_, *operationBtn_);
}

void QVActivityCard::enrolledSucceed(const std::shared_ptr<QVPublishAtom>& activity,
                                     const std::shared_ptr<QVActivityCard>& card) {
    // The card's observation lays it out again for the new membership.
    activity->joined.set(true);
    activity->joined_count.set(QVCardCount::raised(activity->joined_count.get()));
    if (const auto cell = card ? card->parentCell() : nullptr) {
        cell->enrollStateChangeAction();
    }
}

void QVActivityCard::showAddressInMap() {
    if (atom_ && atom_->loc_longitude && atom_->loc_latitude && locationHandle) {
        locationHandle(atom_);
    }
}

void QVActivityCard::showFriendsJoinedDetailAction() {
    if (const auto cell = parentCell()) {
        cell->showFriendsJoinedDetailAction();
    }
}

void QVActivityCard::showJoinedMembersDetailAction() {
    if (const auto cell = parentCell()) {
        cell->showJoinedMembersDetailAction();
    }
}

}  // namespace quelto
