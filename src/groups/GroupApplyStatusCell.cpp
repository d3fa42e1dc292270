/*
 * Lays out one application row and fills it from the application it is given. The constructor
 * builds the views once from the table's width; after that each setApplication stores the
 * application and redraws, so a reused row needs no new layout. Which side of the application is
 * shown, the group or the applicant, hangs on isMine. The status is not stored: getMemberStatus
 * works it out both when the button is drawn and when it is tapped.
 */
#include "groups/GroupApplyStatusCell.h"

#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/QVGroupApplyCommnet.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kApplyRowAvatarSide = 42;
constexpr double kApplyRowEdge = 6;
constexpr double kApplyRowButtonWidth = 70;
constexpr double kApplyRowButtonHeight = 32;
// Edge 6, avatar 42 and another gap of 6 add up to 54; change this together with those two.
constexpr double kApplyRowTextX = 54;
constexpr double kApplyRowNameTop = 12;
constexpr UIColor kApplyRowApproveOrange = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kApplyRowRowText = UIColor::fromRGB(50, 50, 50);

}  // namespace

GroupApplyStatusCell::GroupApplyStatusCell(const char* reuseIdentifier, double tableViewWidth)
    : QVTableViewCell(UITableViewCellStyle::Default, reuseIdentifier), tableViewWidth_(tableViewWidth) {
    setFrame(CGRectMake(0, 0, tableViewWidth, kHeight));
    // updateStatusButton is not called from here: it is virtual, and a subclass's override would
    // not be reached from this constructor. The button stays untitled until the first
    // setApplication.
    setupViews();
}

GroupApplyStatusCell::~GroupApplyStatusCell() = default;

void GroupApplyStatusCell::setupViews() {
    containView_ = QVUtils::insertView(CGRectMake(0, 0, tableViewWidth_, kHeight), contentView());
    avatarView_ = QVUtils::insertImgView(CGRectMake(kApplyRowEdge, (kHeight - kApplyRowAvatarSide) / 2, kApplyRowAvatarSide, kApplyRowAvatarSide),
                                         nullptr, containView_.get());
    avatarView_->modifyToAvatarEffect();
    avatarView_->layer().borderWidth = 1;
    avatarView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarTapAction(); }, avatarView_.get());

    // At a table width of 320 the button starts at 320 - 6 - 70 = 244, and the texts get 244 - 54
    // = 190, right up to the button.
    const double buttonX = tableViewWidth_ - kApplyRowEdge - kApplyRowButtonWidth;
    statusButton_ = QVUtils::insertTextBtn(CGRectMake(buttonX, (kHeight - kApplyRowButtonHeight) / 2, kApplyRowButtonWidth, kApplyRowButtonHeight),
                                           "", containView_.get());
    statusButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    statusButton_->layer().cornerRadius = 5;
    statusButton_->layer().masksToBounds = true;
    statusButton_->addTarget(this, [this](UIControl*) { statusAction(); }, UIControlEventTouchUpInside);

    // A third of 54 is 18, so the name covers 12 to 30 and the message 30 to 48.
    const double lineHeight = kHeight / 3;
    // Below a width of 130 the difference turns negative; the labels then get width 0.
    const double textWidth = std::max(0.0, buttonX - kApplyRowTextX);
    nameLable_ = QVUtils::insertLabel(CGRectMake(kApplyRowTextX, kApplyRowNameTop, textWidth, lineHeight), "", containView_.get());
    nameLable_->setFont(UIFont::systemFontOfSize(14));
    nameLable_->setTextColor(kApplyRowRowText);
    reasonLable_ =
        QVUtils::insertLabel(CGRectMake(kApplyRowTextX, kApplyRowNameTop + lineHeight, textWidth, lineHeight), "", containView_.get());
    reasonLable_->setFont(UIFont::systemFontOfSize(12));
    reasonLable_->setTextColor(UIColor::darkGrayColor());
}

// Without an applicant, or with nobody signed in, the answer is false and the application counts
// as someone else's.
bool GroupApplyStatusCell::isMine(const QVGroupApplication& application) {
    const auto me = GlobalData::sharedInstance().user();
    return application.user && me && application.user->id == me->id;
}

void GroupApplyStatusCell::setApplication(std::shared_ptr<QVGroupApplication> application) {
    application_ = std::move(application);
    updateUI();
}

void GroupApplyStatusCell::updateUI() {
    // Done before the null check because getMemberStatus has an answer (-1) without an
    // application, while the lines below read from it.
    updateStatusButton();
    if (!application_) {
        return;
    }
    const auto& applicant = application_->user;
    const auto& group = application_->group;
    const bool mine = isMine(*application_);
    const std::optional<std::string> icon =
        mine ? (group ? group->icon_url.get() : std::nullopt) : (applicant ? applicant->icon_url : std::nullopt);
    avatarView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(icon),
                                 UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    nameLable_->setText(mine ? (group ? group->group_name.get().value_or("") : "")
                             : (applicant ? applicant->nickname.value_or("") : ""));
    const auto& latest = application_->latest_comment;
    // A missing comment and one without text both become empty, so both fall back to the default
    // line with the applicant's nickname.
    const std::string comment = latest ? latest->text.value_or("") : "";
    reasonLable_->setText(!comment.empty() ? comment
                                           : NSLocalizedString("GROUP_JOIN_DEFAULT_TITLE") +
                                                 (applicant ? applicant->nickname.value_or("") : ""));
}

// Maps the stored status to a shown one. A missing status counts as 0. For someone else's
// application the number passes unchanged; for the viewer's own, 1 becomes kApproved (3) and
// anything else kApplying (2). The viewer's own therefore never equals kPending and never gets the
// approve button.
std::int64_t GroupApplyStatusCell::getMemberStatus() const {
    if (!application_) {
        return -1;
    }
    const std::int64_t status = application_->status.value_or(0);
    if (isMine(*application_)) {
        return status == 1 ? kApproved : kApplying;
    }
    return status;
}

void GroupApplyStatusCell::updateStatusButton() {
    const std::int64_t status = getMemberStatus();
    const std::optional<std::string> text = QVGroup::getStatusString(status);
    statusButton_->setUniqueText(text.value_or(""));
    if (status == kPending) {
        statusButton_->setEnabled(true);
        statusButton_->setUniqueTextColor(UIColor::whiteColor());
        statusButton_->setBackgroundColor(kApplyRowApproveOrange);
    } else if (text) {
        statusButton_->setEnabled(false);
        statusButton_->setUniqueTextColor(UIColor::lightGrayColor());
        statusButton_->setBackgroundColor(UIColor::clearColor());
    }
}

void GroupApplyStatusCell::statusAction() {
    // The status is read afresh at the tap, so an application approved since the row was drawn is
    // not approved twice. Calling an empty std::function would throw, hence the second test.
    if (getMemberStatus() == kPending && approveHandle_) {
        approveHandle_(application_);
    }
}

void GroupApplyStatusCell::avatarTapAction() {
    if (avatarAction_ && application_) {
        avatarAction_(application_);
    }
}

}  // namespace quelto
