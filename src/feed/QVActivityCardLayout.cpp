// QVActivityCard: building the card once and laying it out for each post.
#include <algorithm>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/QVUtils.h"
#include "feed/QVActivityCard.h"
#include "feed/QVActivityPeopleRow.h"
#include "feed/QVCardPictures.h"
#include "feed/QVImageCard.h"
#include "feed/QVCardStyle.h"
#include "feed/QVCardText.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kActivityButtonDisabledColor = UIColor::fromRGB(147, 147, 147);
constexpr double kActivityAvatarSide = 36;
constexpr double kActivityAvatarStep = 42;
// The people row's arrow, from the row's right edge.
constexpr double kActivityPeopleArrowInset = 22;

// How many avatars fit between the row's text and its arrow.
std::size_t activityAvatarsFitting(double rowWidth, double textWidth) {
    return QVActivityPeopleRow::avatarsFitting(rowWidth - kActivityPeopleArrowInset - (10 + textWidth + 6),
                                               kActivityAvatarSide, kActivityAvatarStep);
}

}  // namespace

void QVActivityCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    atom_ = post;
    if (!contentView_) {
        setupUI();
    }
    contentView_->setFrame(bounds());
    spLineView_->setFrame(CGRectMake(0, 0, bounds().size.width, 0.5));
    if (!atom_) {
        return;
    }
    setupKVO();
    const RowTexts texts{getTimeString(*atom_), getEnrollString(*atom_), getAddressString(*atom_),
                         getContentString(*atom_)};
    rowsHeight_ = layoutRows(texts);
    setTexts(texts);
    updateJoinBtnState();
}

namespace {

// The place of the card's kept observer, pointed at each activity it shows.
constexpr std::size_t kActivityStatePlace = 0;

}  // namespace

void QVActivityCard::setupKVO() {
    cleanKVO();
    std::weak_ptr<QVActivityCard> weakCard =
        std::static_pointer_cast<QVActivityCard>(shared_from_this());
    // The members, the user's enrolment and the activity's state, told with the post's other
    // state from any thread; the card is laid out again on the main queue for the activity it
    // shows then.
    kvoController().follow(kActivityStatePlace, atom_->stateChanged, [weakCard] {
        return [weakCard] {
            DispatchQueue::main().async([weakCard] {
                if (const auto card = weakCard.lock()) {
                    card->update(card->atom_);
                }
            });
        };
    });
}

QVActivityCard::Row QVActivityCard::insertRow(const char* iconName, int maxLines) {
    Row row;
    row.icon = QVUtils::insertImgView(CGRectMake(10, 0, 16, 16), UIImage::imageNamed(iconName),
                                      contentView_.get());
    row.label = QVUtils::insertLabel(CGRectZero, "", contentView_.get());
    row.label->setNumberOfLines(maxLines);
    row.label->setFont(UIFont::systemFontOfSize(14));
    row.label->setTextColor(QVCardStyle::kTextColor);
    return row;
}

void QVActivityCard::setupUI() {
    contentView_ = std::make_shared<QVBaseView>(bounds());
    contentView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);
    containView_ = contentView_;
    spLineView_ = QVUtils::insertSPLine(CGRectMake(0, 0, bounds().size.width, 0.5),
                                        QVCardStyle::kLineColor, this);
    title_ = insertRow("activity_title_icon", 0);
    // Measured in bold, drawn in the regular weight.
    title_.label->setFont(UIFont::systemFontOfSize(15));
    time_ = insertRow("activity_begin_time", 2);
    timeTitleLable_ = QVUtils::insertLabel(
        CGRectZero, NSLocalizedString("PUBLIC_ACTIVITY_CARD_TIME"), contentView_.get());
    timeTitleLable_->setFont(UIFont::systemFontOfSize(14));
    timeTitleLable_->setTextColor(QVCardStyle::kTextColor);
    enrollCount_ = insertRow("activity_people_icon", 0);
    address_ = insertRow("activity_id_icon", 0);
    // A plain label: the address opens only the map, never a link or a call.
    address_.label->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { showAddressInMap(); }, address_.label.get());
    content_ = insertRow("activity_con_icon", 0);
    setupButton();
}

void QVActivityCard::setupButton() {
    const CGSize size = CGSizeMake(bounds().size.width - 36, kButtonHeight);
    operationBtn_ = std::make_shared<QVBtn>(CGRectMake(18, 0, size.width, size.height));
    operationBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    operationBtn_->setTitleColor(QVColors::kAppGreen, UIControlStateNormal);
    operationBtn_->setTitleColor(QVColors::kAppGreen, UIControlStateHighlighted);
    operationBtn_->setTitleColor(kActivityButtonDisabledColor, UIControlStateDisabled);
    operationBtn_->setBackgroundImage(QVBtn::imageWithColor(UIColor::fromRGB(243, 252, 250), size),
                                      UIControlStateNormal);
    operationBtn_->setBackgroundImage(QVBtn::imageWithColor(UIColor::fromRGB(229, 255, 248), size),
                                      UIControlStateHighlighted);
    operationBtn_->setBackgroundImage(QVBtn::imageWithColor(UIColor::fromRGB(239, 239, 239), size),
                                      UIControlStateDisabled);
    operationBtn_->layer().borderWidth = 0.5;
    operationBtn_->setNormalBorderColor(QVColors::kAppGreen);
    operationBtn_->setHighlightBorderColor(QVColors::kAppGreen);
    operationBtn_->setDisableBorderColor(kActivityButtonDisabledColor);
    operationBtn_->layer().borderColor = QVColors::kAppGreen;
    operationBtn_->layer().cornerRadius = 5;
    operationBtn_->setClipsToBounds(true);
    operationBtn_->addTarget(this, &QVActivityCard::enrollAction, UIControlEventTouchUpInside);
    contentView_->addSubview(operationBtn_);
}

double QVActivityCard::layoutRow(const Row& row, CGSize size, double y, double iconTop,
                                 double labelX) {
    const bool shown = size.height > 0;
    row.icon->setHidden(!shown);
    row.label->setHidden(!shown);
    row.icon->setFrame(CGRectMake(10, y + iconTop, 16, 16));
    row.label->setFrame(CGRectMake(labelX, y + 6, size.width,
                                   std::max(0.0, size.height - QVCardText::kRowPadding)));
    return size.height;
}

void QVActivityCard::fitHeightToRows() {
    if (!atom_) {
        return;
    }
    setHeight(rowsHeight_);
    contentView_->setFrame(bounds());
}

double QVActivityCard::layoutRows(const RowTexts& texts) {
    const double width = contentView_->bounds().size.width;
    const bool limit = limitLine();
    const bool withPeople = showFriendsJoined();
    const bool joined = atom_->joined.get().value_or(false);
    double y = layoutRow(title_, getTitleSize(*atom_, width, limit), 0, 7.2, 29);
    timeTitleLable_->setFrame(CGRectMake(29, y + 6, 50, 16));
    y += layoutRow(time_, timeRowSize(texts.time, *atom_, width, limit), y, 6, 79);
    const CGSize count =
        withPeople && joined ? CGSize{} : enrollRowSize(texts.enroll, *atom_, width, limit);
    y += layoutRow(enrollCount_, count, y, (count.height - 16) / 2, 29);
    y += layoutRow(address_, addressRowSize(texts.address, *atom_, width, limit), y, 6, 29);
    y += layoutRow(content_, contentRowSize(texts.content, *atom_, width, limit), y, 6, 29);
    y += setupImageDescriptionView(y);
    if (friendsJoinedView_) {
        friendsJoinedView_->removeFromSuperview();
        friendsJoinedView_.reset();
    }
    if (joinedMemberView_) {
        joinedMemberView_->removeFromSuperview();
        joinedMemberView_.reset();
    }
    if (withPeople) {
        y += joined ? setupJoinedMemberView(y) : setupFriendsJoinedView(y);
    }
    y += 12;
    operationBtn_->setFrame(CGRectMake(18, y, operationBtn_->frame().size.width, kButtonHeight));
    return y + kButtonBlockHeight;
}

double QVActivityCard::setupImageDescriptionView(double y) {
    const double width = contentView_->bounds().size.width;
    if (!QVCardPictures::hasPictures(*atom_)) {
        if (imageCard_) {
            imageCard_->removeFromSuperview();
            imageCard_.reset();
        }
        return 0;
    }
    QVCardPictures::show(imageCard_,
                         CGRectMake(0, y + 6, width, QVCardPictures::pictureHeight(width)), atom_,
                         *contentView_);
    return QVCardPictures::rowHeight(*atom_, width);
}

double QVActivityCard::setupFriendsJoinedView(double y) {
    if (getFriendsJoinedHeight(*atom_, contentView_->bounds().size.width, limitLine()).height ==
        0) {
        return 0;
    }
    friendsJoinedView_ = insertPeopleRow(
        y, getFriendsJoinedString(*atom_),
        [this](std::size_t most) { return QVActivityPeopleRow::friendsShown(*atom_, most); },
        &QVActivityCard::showFriendsJoinedDetailAction);
    return kPeopleRowHeight;
}

double QVActivityCard::setupJoinedMemberView(double y) {
    if (getJoinedMemberHeight(*atom_, contentView_->bounds().size.width, limitLine()).height == 0) {
        return 0;
    }
    joinedMemberView_ = insertPeopleRow(
        y, getJoinedMemberString(*atom_),
        [this](std::size_t most) { return QVActivityPeopleRow::membersShown(*atom_, most); },
        &QVActivityCard::showJoinedMembersDetailAction);
    return kPeopleRowHeight;
}

std::shared_ptr<UIView> QVActivityCard::insertPeopleRow(double y, const std::string& text,
                                                        const PeopleOfRow& peopleOfRow,
                                                        void (QVActivityCard::*tap)()) {
    const double width = contentView_->bounds().size.width;
    auto row = QVUtils::insertView(CGRectMake(0, y, width, kPeopleRowHeight), contentView_.get());
    row->layer().borderWidth = 0.5;
    row->layer().borderColor = QVCardStyle::kLineColor;
    QVUtils::addTapGestureTarget(
        this, [this, tap](UIGestureRecognizer*) { (this->*tap)(); }, row.get());
    const UIFont font = UIFont::systemFontOfSize(15);
    const double textWidth = QVCardText::lineWidth(text, font);
    auto label =
        QVUtils::insertLabel(CGRectMake(10, 0, textWidth, kPeopleRowHeight), text, row.get());
    label->setFont(font);
    label->setTextColor(QVCardStyle::kTextColor);
    auto arrow = QVUtils::insertImgView(CGRectMake(width - kActivityPeopleArrowInset, 19, 12, 12),
                                        UIImage::imageNamed("detail_next_icon"), row.get());
    arrow->setContentMode(UIViewContentMode::ScaleAspectFit);
    const auto people = peopleOfRow(activityAvatarsFitting(width, textWidth));
    for (std::size_t i = 0; i < people.size(); ++i) {
        const double x = 10 + textWidth + 6 + static_cast<double>(i) * kActivityAvatarStep;
        auto avatar = std::make_shared<QVAvatarView>(
            CGRectMake(x, 7, kActivityAvatarSide, kActivityAvatarSide));
        row->addSubview(avatar);
        avatar->setUser(*people[i]);
    }
    return row;
}

void QVActivityCard::setTexts(const RowTexts& texts) {
    title_.label->setText(atom_->title.value_or(""));
    if (atom_->loc_longitude && atom_->loc_latitude) {
        address_.label->setAttributedText(getAttributedAddressString(*atom_));
    } else {
        address_.label->setText(texts.address);
    }
    content_.label->setText(texts.content);
    time_.label->setText(texts.time);
    enrollCount_.label->setText(texts.enroll);
}

void QVActivityCard::updateJoinBtnState() {
    const JoinButtonState state = joinButtonState(*atom_);
    operationBtn_->setUniqueText(NSLocalizedString(std::string(state.textKey)));
    operationBtn_->setEnabled(state.enabled);
}

}  // namespace quelto
