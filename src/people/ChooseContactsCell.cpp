#include "people/ChooseContactsCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kPickerRowCheckSide = 20;
constexpr double kPickerRowCheckX = 6;
constexpr double kPickerRowAvatarX = 32;
constexpr double kPickerRowAvatarInset = 6;
constexpr double kPickerRowNameX = 78;

}  // namespace

ChooseContactsCell::ChooseContactsCell(double width)
    : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier) {
    setFrame(CGRectMake(0, 0, width, kHeight));
}

ChooseContactsCell::~ChooseContactsCell() = default;

void ChooseContactsCell::setFriend(std::shared_ptr<QVFriend> record) {
    friendAtom_ = std::move(record);
    updateUI();
}

void ChooseContactsCell::setupViews() {
    const double width = frame().size.width;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, width, kHeight), contentView());
    checkImageView_ = QVUtils::insertImgView(CGRectMake(kPickerRowCheckX, (kHeight - kPickerRowCheckSide) / 2, kPickerRowCheckSide, kPickerRowCheckSide),
                                             UIImage::imageNamed("btn_sel_default"), containView_.get());
    const double avatarSide = kHeight - 2 * kPickerRowAvatarInset;
    avatarImageView_ = QVUtils::insertImgView(CGRectMake(kPickerRowAvatarX, kPickerRowAvatarInset, avatarSide, avatarSide), nullptr,
                                              containView_.get());
    avatarImageView_->modifyToAvatarEffect();
    nicknameLable_ = QVUtils::insertLabel(CGRectMake(kPickerRowNameX, 0, width - kPickerRowNameX, kHeight), "", containView_.get());
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
}

void ChooseContactsCell::updateUI() {
    if (!containView_) {
        setupViews();
    }
    if (!friendAtom_) {
        return;
    }
    nicknameLable_->setText(friendAtom_->getFriendDisplayName().value_or(""));
    const auto& user = friendAtom_->friend_info;
    avatarImageView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(user ? user->icon_url : std::nullopt),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
}

void ChooseContactsCell::setCheckImage(const char* name) {
    if (!containView_) {
        setupViews();
    }
    checkImageView_->setImage(UIImage::imageNamed(name));
}

void ChooseContactsCell::setFriendSelected(bool selected) {
    friendSelected_ = selected;
    setCheckImage(selected ? "btn_sel_select" : "btn_sel_default_no_mark");
}

void ChooseContactsCell::setFriendDisable(bool disable) {
    friendDisable_ = disable;
    if (disable) {
        setCheckImage("btn_select_item_disable");
    } else {
        setFriendSelected(friendSelected_);
    }
}

UIImageView* ChooseContactsCell::checkImageView() const { return checkImageView_.get(); }

}  // namespace quelto
