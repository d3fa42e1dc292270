/*
 * Draws one follower as an avatar and a name, and redraws the name when it changes while the row
 * shows that follower. setUser drives it all: it stores the follower, builds or resizes the views,
 * fills them, then starts observing. The width must be given before that call, since the layout is
 * worked out from it.
 */
#include "people/FansCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kFanAvatarInset = 6;
constexpr double kFanNameX = 52;

}  // namespace

FansCell::FansCell() : QVTableViewCell(UITableViewCellStyle::Subtitle, kReuseIdentifier) {}

FansCell::~FansCell() { logFunctionAndLine(); }

void FansCell::setUser(std::shared_ptr<QVUser> user) {
    userAtom_ = std::move(user);
    // Must come before the lines below: the first call creates the avatar view and the label they
    // use.
    updateUI();
    if (userAtom_) {
        avatarView_->setUser(*userAtom_);
    }
    updateNickNameLable();
    setupKVO();
}

void FansCell::updateUI() {
    const double width = tableViewWidth_;
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        avatarView_ = std::make_shared<QVAvatarView>();
        containView_->addSubview(avatarView_);
        nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
        nicknameLable_->setBackgroundColor(UIColor::whiteColor());
        nicknameLable_->setFont(UIFont::systemFontOfSize(14));
        nicknameLable_->setTextColor(UIColor::fromRGB(87, 109, 130));
        nicknameLable_->setNumberOfLines(0);
    }
    containView_->setFrame(CGRectMake(0, 0, width, kHeight));
    const double side = kHeight - 2 * kFanAvatarInset;
    avatarView_->setFrame(CGRectMake(kFanAvatarInset, kFanAvatarInset, side, side));
    // With a table width of 320 the name gets 320 - 52 - 6 = 262 points, beside a 40-point avatar.
    nicknameLable_->setFrame(CGRectMake(kFanNameX, 0, width - kFanNameX - 6, kHeight));
}

void FansCell::updateNickNameLable() {
    nicknameLable_->setText(userAtom_ ? userAtom_->getUserDisplayName().value_or("") : "");
}

// Each new follower ends the observations of the one before; so does the row's end.
void FansCell::setupKVO() {
    // Moves on before the null check, so emptying the row counts as a change of follower too.
    ++observation_;
    base_setupKVO();
    if (!userAtom_) {
        return;
    }
    const auto reaction = [this] { return mainQueueReaction(*this, &FansCell::observation_, &FansCell::updateNickNameLable); };
    // When no friend record is found, only the profile is watched.
    if (const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(userAtom_->id)) {
        kvoController()->keep(record->aliasChanged.observe(reaction()));
    }
    kvoController()->keep(userAtom_->profileChanged.observe(reaction()));
}

}  // namespace quelto
