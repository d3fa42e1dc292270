/*
 * Fills one table row from a member record and keeps its name and picture current.
 * setCheckInMemberAtom() stores the record, lays the row out through updateUI(), then has
 * setupKVO() listen for profile and alias changes. Those changes come back through
 * updateUserInfo(), which redraws the avatar and name and leaves the frames and status alone. The
 * table width has to be set before the record, since updateUI() takes its frames from it.
 */
#include "activities/ActivityCheckInMemberCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityDetailStyle.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckInMember.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

// 6 pt margin + 44 pt avatar + 6 pt gap puts the text at 56; 6 + 44 + 6 is also the row height of
// 56.
constexpr double kCheckInMemberAvatar = 44;
constexpr double kCheckInMemberTextX = 56;

}  // namespace

ActivityCheckInMemberCell::ActivityCheckInMemberCell()
    : QVTableViewCell(UITableViewCellStyle::Value1, kReuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

ActivityCheckInMemberCell::~ActivityCheckInMemberCell() {
    base_cleanKVO();
    debugLog("ActivityCheckInMemberCell dealloc");
}

void ActivityCheckInMemberCell::setCheckInMemberAtom(std::shared_ptr<QVActivityCheckInMember> member) {
    atom_ = std::move(member);
    updateUI();
    setupKVO();
}

void ActivityCheckInMemberCell::updateUI() {
    const double width = tableViewWidth_;
    const double rowHeight = kRowHeight;
    // The views are made once, on the first call; a reused cell only gets new frames and texts.
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        avatarView_ = std::make_shared<QVAvatarView>();
        containView_->addSubview(avatarView_);
        nicknameLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(14), Style::kTextColor, containView_.get());
        nicknameLable_->setBackgroundColor(UIColor::whiteColor());
        statusLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(14), Style::kTextColor, containView_.get());
        statusLable_->setTextAlignment(NSTextAlignment::Right);
        spLineView_ = QVUtils::insertSPLine(CGRectZero, QVColors::kLightGrey, containView_.get());
    }
    containView_->setFrame(CGRectMake(0, 0, width, rowHeight));
    avatarView_->setFrame(CGRectMake(6, 6, kCheckInMemberAvatar, kCheckInMemberAvatar));
    // Name and status share one strip, the name from its left and the status from its right. At
    // width 320 it runs from 56 for 258 pt, ending at 314, 6 pt short of the edge.
    nicknameLable_->setFrame(CGRectMake(kCheckInMemberTextX, 0, width - 62, rowHeight));
    statusLable_->setFrame(CGRectMake(kCheckInMemberTextX, 0, width - 62, rowHeight));
    // A missing record or an unset status shows as not checked in.
    const bool checkedIn = atom_ && atom_->status.value_or(false);
    statusLable_->setText(NSLocalizedString(checkedIn ? "ACTIVITY_CHECK_IN_CHECKED" : "ACTIVITY_CHECK_IN_UNCHECKED"));
    statusLable_->setTextColor(checkedIn ? Style::kTextColor : Style::kDarkGrey);
    spLineView_->setFrame(CGRectMake(0, rowHeight - Style::kHairline, width, Style::kHairline));
    updateUserInfo();
}

void ActivityCheckInMemberCell::updateUserInfo() {
    const std::shared_ptr<QVUser> person = atom_ ? atom_->user : nullptr;
    if (!person) {
        nicknameLable_->setText("");
        return;
    }
    avatarView_->setUser(*person);
    nicknameLable_->setText(person->getUserDisplayName().value_or(""));
}

void ActivityCheckInMemberCell::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    // Moved on before the early return, so a redraw still queued for the previous member is
    // dropped even when the new record has no user.
    ++observation_;
    const std::shared_ptr<QVUser> person = atom_ ? atom_->user : nullptr;
    if (!person) {
        return;
    }
    const auto redraw = mainQueueReaction<ActivityCheckInMemberCell>(*this, &ActivityCheckInMemberCell::observation_,
                                                                     &ActivityCheckInMemberCell::updateUserInfo);
    kvoController()->keep(person->profileChanged.observe(redraw));
    // The alias is followed only for a user the contacts manager knows as a friend.
    if (const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(person->id)) {
        kvoController()->keep(record->aliasChanged.observe(redraw));
    }
}

}  // namespace quelto
