/*
 * Shows either an account or the title of the recommended accounts with one set of subviews,
 * created on first use. setUser and setTitle each set the frames, text colour and text again, so a
 * recycled cell can change from one role to the other.
 */
#include "people/OfficialAccountCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kOfficialAvatarInset = 6;
constexpr double kOfficialNicknameX = 52;
constexpr double kOfficialTitleX = 12;
constexpr UIColor kOfficialNicknameBlue = UIColor::fromRGB(87, 109, 130);
constexpr UIColor kOfficialTitleText = UIColor::fromRGB(50, 50, 50);

}  // namespace

OfficialAccountCell::OfficialAccountCell(double width)
    : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier), tableViewWidth_(width) {
    setFrame(CGRectMake(0, 0, width, kHeight));
}

OfficialAccountCell::~OfficialAccountCell() { logFunctionAndLine(); }

void OfficialAccountCell::prepareContent() {
    // Both setters call this each time; containView_ tells that the subviews exist, so they are
    // not added twice.
    if (containView_) {
        return;
    }
    containView_ = QVUtils::insertView(CGRectMake(0, 0, tableViewWidth_, kHeight), contentView());
    avatarView_ = std::make_shared<QVAvatarView>();
    avatarView_->setClipsToBounds(true);
    containView_->addSubview(avatarView_);
    nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setNumberOfLines(0);
}

void OfficialAccountCell::setUser(std::shared_ptr<QVUser> user) {
    userAtom_ = std::move(user);
    prepareContent();
    // 52 less 6 above and below gives a 40-pt square, which ends at x 46, 6 pt before the
    // nickname.
    const double side = kHeight - 2 * kOfficialAvatarInset;
    avatarView_->setFrame(CGRectMake(kOfficialAvatarInset, kOfficialAvatarInset, side, side));
    nicknameLable_->setFrame(CGRectMake(kOfficialNicknameX, 0, tableViewWidth_ - kOfficialNicknameX - 6, kHeight));
    nicknameLable_->setTextColor(kOfficialNicknameBlue);
    // A null account and an account without a nickname both give an empty text, which also clears
    // that of the former row.
    nicknameLable_->setText(userAtom_ ? userAtom_->nickname.value_or("") : "");
    if (userAtom_) {
        avatarView_->setUser(*userAtom_);
    }
}

void OfficialAccountCell::setTitle() {
    userAtom_.reset();
    prepareContent();
    // The avatar stays in the row at zero size, so setUser brings it back just by setting its
    // frame.
    avatarView_->setFrame(CGRectZero);
    nicknameLable_->setFrame(CGRectMake(kOfficialTitleX, 0, (tableViewWidth_ - kOfficialTitleX) / 2, kHeight));
    nicknameLable_->setTextColor(kOfficialTitleText);
    nicknameLable_->setText(NSLocalizedString("FRIEND_PUBLIC_GUESS_ACCOUNT"));
}

}  // namespace quelto
