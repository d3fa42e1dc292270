/*
 * Lays out what the notice rows have in common and draws it again when the people shown change.
 * showNotice stores the person and the post, lets the subclass lay the row out through updateUI,
 * and then observes both people; a later change runs updateUI alone and keeps the observations. Of
 * the layout helpers, layoutAvatarAndTime has to run first, because it creates the container and
 * the name label that layoutSummary and layoutNickname use.
 */
#include "comments/QVNoticeCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "comments/SimpleMsgView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// The avatar spans 6 to 54 across the row; one more margin gives 60, the value of kColumnX.
constexpr double kNoticeAvatarSide = 48;
constexpr double kNoticeMargin = 6;

}  // namespace

QVNoticeCell::QVNoticeCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVTableViewCell(style, std::move(reuseIdentifier)) {
    // Turns off the highlight alone: a tap on the row still selects it and reaches the table's
    // delegate.
    selectionStyle = UITableViewCellSelectionStyle::None;
}

QVNoticeCell::~QVNoticeCell() = default;

void QVNoticeCell::avatarClickAction() {
    // Reads person_ at the moment of the tap. The gestures are attached once, while a reused row
    // goes on to show other people.
    if (avatarAction_ && person_) {
        avatarAction_(person_);
    }
}

// The attributes are copied from the label as it is now, so its font and colour must be set before
// this call. The shadow lies one point below the text, without blur.
void QVNoticeCell::setShadowedText(UILabel& label, const std::string& text) {
    TextAttributes attributes;
    attributes.font = label.font();
    attributes.foregroundColor = label.textColor();
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(0, 1), 0};
    label.setAttributedText(NSAttributedString(text, attributes));
}

void QVNoticeCell::showNotice(std::shared_ptr<QVUser> person, std::shared_ptr<QVPublishAtom> post) {
    person_ = std::move(person);
    post_ = std::move(post);
    updateUI();
    setupKVO();
}

void QVNoticeCell::setupKVO() {
    base_setupKVO();
    // Must change before the new observers are made: a redraw already queued for the earlier
    // notice then finds another number and does nothing.
    ++observation_;
    KVOController& kvo = *kvoController();
    const auto redraw = mainQueueReaction<QVNoticeCell>(*this, &QVNoticeCell::observation_, &QVNoticeCell::updateUI);
    QVContactsManager& people = QVContactsManager::sharedInstance();
    // Either person may be missing and is skipped. When the author liked or commented on their own
    // post, the same user comes up twice and is observed twice.
    for (const std::shared_ptr<QVUser>& shown : {person_, post_ ? post_->author : nullptr}) {
        if (!shown) {
            continue;
        }
        kvo.keep(shown->profileChanged.observe(redraw));
        // The alias lives in the friend record, not in the user, so it is observed separately
        // where such a record exists.
        if (const std::shared_ptr<QVFriend> record = people.getFriendByID(shown->id)) {
            kvo.keep(record->aliasChanged.observe(redraw));
        }
    }
}

double QVNoticeCell::layoutAvatarAndTime(double rowHeight, const std::string& time, double lineHeight) {
    const double width = tableViewWidth_;
    // Subviews and gestures are made once per row; later calls change just frames, picture and
    // time. Creating them at each redraw would stack copies in a reused row.
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        avatarImageView_ = QVUtils::insertImgView(
            CGRectMake(kNoticeMargin, kNoticeMargin, kNoticeAvatarSide, kNoticeAvatarSide), nullptr, containView_.get());
        avatarImageView_->modifyToAvatarEffect();
        avatarImageView_->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarClickAction(); },
                                     avatarImageView_.get());
        timeLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
        timeLable_->setFont(UIFont::systemFontOfSize(10));
        timeLable_->setTextColor(SimpleMsgView::kGreyColor);
        timeLable_->setTextAlignment(NSTextAlignment::Center);
        nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
        nicknameLable_->setFont(UIFont::boldSystemFontOfSize(14));
        nicknameLable_->setTextColor(SimpleMsgView::kNameColor);
        nicknameLable_->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarClickAction(); },
                                     nicknameLable_.get());
    }
    containView_->setFrame(CGRectMake(0, 0, width, rowHeight));
    avatarImageView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(person_ ? person_->icon_url : std::nullopt),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    // Measured with the same size 10 font the label uses, plus 12 points of air. In a row 320
    // wide, a text of 40 gives a width of 52 and a label starting at 268.
    const double timeWidth =
        QVUtils::computeTextSize(time, UIFont::systemFontOfSize(10), CGSizeMake(CGFLOAT_MAX, lineHeight)).width + 12;
    timeLable_->setFrame(CGRectMake(width - timeWidth, 0, timeWidth, lineHeight));
    timeLable_->setText(time);
    return timeWidth;
}

std::string QVNoticeCell::displayName() const {
    return person_ ? SimpleMsgView::shownText(person_->getUserDisplayName()) : std::string();
}

void QVNoticeCell::layoutNickname(CGRect frame) {
    nicknameLable_->setFrame(frame);
    setShadowedText(*nicknameLable_, displayName());
}

void QVNoticeCell::layoutSummary(CGRect frame) {
    // SimpleMsgView adds its labels without removing earlier ones, so each layout drops the old
    // summary and builds a fresh one.
    if (simpleMsgView_) {
        simpleMsgView_->removeFromSuperview();
    }
    simpleMsgView_ = std::make_shared<SimpleMsgView>(frame);
    containView_->addSubview(simpleMsgView_);
    simpleMsgView_->setPublishAtom(post_);
}

}  // namespace quelto
