/*
 * Fills one row of the member list and keeps it current. setMember is the way in: it stores the
 * member, has updateUI lay the row out and fill it, and then subscribes to changes. A change of
 * the person's profile or of the friend's alias leads back to updateUserInfo alone, so the frames
 * and the joining time stay as they are. updateUI reads the width and the call permission, so both
 * must be set before setMember to count in that pass.
 */
#include "activities/MembersCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVLinkActions.h"
#include "activities/ActivityDetailStyle.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVActivityMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

constexpr double kMemberAvatarSide = 40;
constexpr double kMemberCallSide = 52;
// The avatar ends at x 46 (6 + 40), so the text starts 6 points to its right.
constexpr double kMemberTextX = 52;
// Two lines of 26 fill the content height of 52.
constexpr double kMemberLineHeight = 26;

// "报名时间 <when>", the time shown as the lists show times.
std::string memberJoinedText(const QVActivityMember& member) {
    const std::optional<Date> joined = IOS8601::dateFromISO8601(member.create_time);
    // A time that cannot be parsed leaves just the label and its space, with no date behind them.
    return NSLocalizedString("MEMBERS_IN_ACTIVITY_JOINT_TIME") + " " + (joined ? QVUtils::getDateString(*joined) : "");
}

}  // namespace

MembersCell::MembersCell() : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

MembersCell::~MembersCell() {
    // Runs before the labels and the avatar are destroyed, as the reactions draw into them.
    base_cleanKVO();
    debugLog("MembersCell dealloc");
}

void MembersCell::setMember(std::shared_ptr<QVActivityMember> member) {
    userAtom_ = std::move(member);
    updateUI();
    setupKVO();
}

void MembersCell::updateUI() {
    const double width = tableViewWidth_;
    // The views are made on the first pass and reused by later ones, so the accessors give null
    // until then.
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        avatarView_ = std::make_shared<QVAvatarView>(CGRectMake(6, 6, kMemberAvatarSide, kMemberAvatarSide));
        containView_->addSubview(avatarView_);
        nicknameLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(14), Style::kTextColor, containView_.get());
        nicknameLable_->setBackgroundColor(UIColor::whiteColor());
        timeLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(14), Style::kDarkGrey, containView_.get());
    }
    containView_->setFrame(CGRectMake(0, 0, width, kContentHeight));
    // A reused row may gain or lose the permission. The button is made or removed only on such a
    // change, so its target is added once per button.
    if (canCallMember_ && !callBtn_) {
        callBtn_ = QVUtils::insertTextBtn(CGRectZero, "", containView_.get());
        callBtn_->setUniqueImage(Style::picture("activity_detail_call", CGSizeMake(20, 20)));
        callBtn_->addTarget(this, &MembersCell::callAction, UIControlEventTouchUpInside);
    } else if (!canCallMember_ && callBtn_) {
        callBtn_->removeFromSuperview();
        // Clearing the pointer matters as much as removing the view: the layout below and
        // updateUserInfo take a non-null pointer to mean a visible button.
        callBtn_.reset();
    }
    if (callBtn_) {
        // At a width of 320 the button covers x 268 to 320 and the text 52 to 262, so the two
        // never overlap.
        callBtn_->setFrame(CGRectMake(width - kMemberCallSide, 0, kMemberCallSide, kMemberCallSide));
    }
    // The name leaves room for the call button even without one.
    nicknameLable_->setFrame(CGRectMake(kMemberTextX, 0, width - 110, kMemberLineHeight));
    timeLable_->setFrame(CGRectMake(kMemberTextX, kMemberLineHeight, width - 110, kMemberLineHeight));
    timeLable_->setText(userAtom_ ? memberJoinedText(*userAtom_) : "");
    updateUserInfo();
}

void MembersCell::updateUserInfo() {
    const std::shared_ptr<QVUser> person = userAtom_ ? userAtom_->member : nullptr;
    if (!person) {
        nicknameLable_->setText("");
        return;
    }
    avatarView_->setUser(*person);
    nicknameLable_->setText(person->getUserDisplayName().value_or(""));
    if (callBtn_) {
        // The picture of a telephone calls the member: it goes by that, not by the name beside it.
        callBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_CALL") + nicknameLable_->text());
    }
}

void MembersCell::setupKVO() {
    base_setupKVO();
    // Moves on before the person is checked, so a row left without a person also drops redraws
    // still queued for the previous one.
    ++observation_;
    const std::shared_ptr<QVUser> person = userAtom_ ? userAtom_->member : nullptr;
    if (!person) {
        return;
    }
    const auto redraw = mainQueueReaction<MembersCell>(*this, &MembersCell::observation_, &MembersCell::updateUserInfo);
    kvoController()->keep(person->profileChanged.observe(redraw));
    // The friend record is looked up once per member shown; without one, only the profile is
    // followed.
    if (const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(person->id)) {
        kvoController()->keep(record->aliasChanged.observe(redraw));
    }
}

// Without a number the broadcast carries none, and the main screen calls nobody.
void MembersCell::callAction() {
    const std::shared_ptr<QVUser> person = userAtom_ ? userAtom_->member : nullptr;
    QVLinkActions::callNumber(person && person->phone_account ? *person->phone_account : "");
}

}  // namespace quelto
