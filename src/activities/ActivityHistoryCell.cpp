/*
 * Lays out and fills one row of the activity history, and measures the row's height from the same
 * text boxes, so that the table's height and the cell's layout agree. setPublicAtom drives it:
 * updateUI builds the views on first use and frames them, then the texts are set, and setupKVO
 * listens for changes to the author's name. The table's width must be set before the first
 * updateUI, since the author band is laid out once and keeps that width. The title is framed
 * before the start time, whose frame begins where the title's ends.
 */
#include "activities/ActivityHistoryCell.h"

#include <cfloat>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "activities/ActivityDetailStyle.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

// Together with kHistoryBoxTop this must add up to kTopHeight (60 + 16 = 76), which the height
// calculation uses in place of the two.
constexpr double kHistoryBandHeight = 60;
constexpr double kHistoryBoxTop = 16;
constexpr double kHistoryMargin = 12;
constexpr UIColor kHistoryNameColour = UIColor::fromRGB(78, 131, 168);
constexpr UIColor kHistoryStateColour = UIColor::fromRGB(87, 109, 130);

// A text's box at `width` with the row's 12 pt margin.
CGSize historyTextBox(const std::string& text, const UIFont& font, double width) {
    // The unbounded height lets the text wrap to as many lines as it needs. Only the height gains
    // the margin: a text measured 36 high gets a box of 48.
    const CGSize size = QVUtils::computeTextSize(text, font, CGSizeMake(width, CGFLOAT_MAX));
    return CGSizeMake(size.width, size.height + kHistoryMargin);
}

std::shared_ptr<UILabel> historyLabel(CGRect frame, const UIFont& font, const UIColor& colour, UIView* parent) {
    auto label = Style::label(frame, font, colour, parent);
    label->setBackgroundColor(UIColor::whiteColor());
    return label;
}

}  // namespace

ActivityHistoryCell::ActivityHistoryCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVTableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

ActivityHistoryCell::~ActivityHistoryCell() {
    // The base's cleanup runs here, while this class's own fields still exist.
    base_cleanKVO();
    debugLog("ActivityHistoryCell dealloc");
}

// --- Sizes ---

std::string ActivityHistoryCell::getTimeString(const QVPublishAtom& atom) {
    return NSLocalizedString("PUBLIC_ACTIVITY_START_TIME") + ": " + Style::localTime(atom.start_time);
}

CGSize ActivityHistoryCell::getTimeSize(const QVPublishAtom& atom, double maxWidth) {
    const std::string text = getTimeString(atom);
    return historyTextBox(text.empty() ? " " : text, UIFont::systemFontOfSize(14), maxWidth - kHistoryMargin);
}

CGSize ActivityHistoryCell::getTitleSize(const QVPublishAtom& atom, double maxWidth) {
    const std::string title = atom.title.value_or("");
    // The zero size leaves out the margin too, so without a title the start time sits directly
    // under the author band.
    return title.empty() ? CGSizeMake(0, 0)
                         : historyTextBox(title, UIFont::boldSystemFontOfSize(15), maxWidth - kHistoryMargin);
}

double ActivityHistoryCell::computePublicAtomHeight(const QVPublishAtom& atom, double maxWidth) {
    // The margin comes off twice, here and inside the two size functions, to match the labels: at
    // a table width of 320 the box is 308 wide and both texts are measured at 296, the width their
    // labels get. A time box of 29 and a title box of 30 then make a row of 29 + 76 + 30 = 135.
    const double inner = maxWidth - kHistoryMargin;
    return getTimeSize(atom, inner).height + kTopHeight + getTitleSize(atom, inner).height;
}

// --- The row ---

void ActivityHistoryCell::setPublicAtom(std::shared_ptr<QVPublishAtom> atom) {
    atom_ = std::move(atom);
    // Must come before the texts: on a new cell this creates the labels and the avatar view used
    // below.
    updateUI();
    if (!atom_) {
        return;
    }
    if (atom_->author) {
        avatarView_->setUser(*atom_->author);
    }
    updateNicknameText();
    titleLable_->setText(atom_->title.value_or(""));
    activityStartTimeLable_->setText(getTimeString(*atom_));
    const std::optional<Date> made = IOS8601::dateFromISO8601(atom_->create_time);
    // A creation time that does not parse clears the label, so a reused cell does not keep the
    // previous row's date.
    timeLable_->setText(made ? QVUtils::getDateString(*made) : "");
    showState();
    setupKVO();
}

// The state word follows the server's status alone, not the clock.
void ActivityHistoryCell::showState() {
    static constexpr const char* kStateKeys[] = {"MY_ACTIVITY_STATE_NO_START", "MY_ACTIVITY_STATE_NO_START",
                                                 "MY_ACTIVITY_STATE_STARTED", "MY_ACTIVITY_STATE_CANCEL",
                                                 "MY_ACTIVITY_STATE_END"};
    // The status indexes the table, with a missing one taken as 0. Both 0 and 1 read as not
    // started, and 2 is the one shown in orange; a value outside 0 to 4, say 5, gives an empty
    // word.
    const std::int32_t status = atom_->status.get().value_or(0);
    const bool known = status >= 0 && status < static_cast<std::int32_t>(std::size(kStateKeys));
    activityStateLable_->setText(known ? NSLocalizedString(kStateKeys[status]) : "");
    activityStateLable_->setTextColor(status == 2 ? Style::kOrange : kHistoryStateColour);
}

void ActivityHistoryCell::updateUI() {
    setBackgroundColor(Style::kPageGrey);
    contentView()->setBackgroundColor(Style::kPageGrey);
    const double inner = tableViewWidth_ - kHistoryMargin;
    const double height = atom_ ? computePublicAtomHeight(*atom_, tableViewWidth_) : kTopHeight;
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        containView_->setBackgroundColor(UIColor::whiteColor());
        containView_->layer().borderWidth = 0.5;
        containView_->layer().borderColor = Style::kLightGrey;
        containView_->layer().cornerRadius = 5;
        containView_->setClipsToBounds(true);
    }
    // Framed on every call, as the height depends on the post. With x at 6 and 12 taken off the
    // width, 6 points stay free on both sides.
    containView_->setFrame(CGRectMake(6, kHistoryBoxTop, inner, height - kHistoryBoxTop));
    setupUserView();
    setupTitleView();
    setupTimeView();
}

void ActivityHistoryCell::setupUserView() {
    if (userInfoView_) {
        return;
    }
    const double inner = tableViewWidth_ - kHistoryMargin;
    userInfoView_ = QVUtils::insertView(CGRectMake(0, 0, inner, kHistoryBandHeight), containView_.get());
    userInfoView_->setBackgroundColor(UIColor::whiteColor());
    avatarView_ = std::make_shared<QVAvatarView>(CGRectMake(3, 6, 48, 48));
    avatarView_->setUserInteractionEnabled(true);
    userInfoView_->addSubview(avatarView_);
    // Added once per cell; avatarTapAction reads atom_ at the time of the tap, so it serves
    // whichever post the cell then shows.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarTapAction(); }, avatarView_.get());
    nicknameLable_ = historyLabel(CGRectMake(54, 0, inner - 60, 40), UIFont::boldSystemFontOfSize(15),
                                  kHistoryNameColour, userInfoView_.get());
    timeLable_ = historyLabel(CGRectMake(54, 40, inner - 60, 20), UIFont::systemFontOfSize(14), kHistoryNameColour,
                              userInfoView_.get());
    QVUtils::insertSPLine(CGRectMake(0, kHistoryBandHeight - 0.5, inner, 0.5), Style::kLightGrey, userInfoView_.get());
}

void ActivityHistoryCell::setupTitleView() {
    const double inner = tableViewWidth_ - kHistoryMargin;
    if (!titleLable_) {
        titleLable_ = historyLabel(CGRectZero, UIFont::boldSystemFontOfSize(15), Style::kTextColor, containView_.get());
        titleLable_->setNumberOfLines(0);
    }
    const double height = atom_ ? getTitleSize(*atom_, tableViewWidth_ - kHistoryMargin).height : 0;
    titleLable_->setFrame(CGRectMake(6, kHistoryBandHeight, inner - 12, height));
}

void ActivityHistoryCell::setupTimeView() {
    const double inner = tableViewWidth_ - kHistoryMargin;
    if (!activityStartTimeLable_) {
        activityStartTimeLable_ =
            historyLabel(CGRectZero, UIFont::systemFontOfSize(14), Style::kDarkGrey, containView_.get());
        activityStartTimeLable_->setNumberOfLines(0);
        // Shares the start time's frame, aligned right over it. It is made with Style::label
        // because historyLabel's white background would cover the time text.
        activityStateLable_ = Style::label(CGRectZero, UIFont::boldSystemFontOfSize(15), kHistoryStateColour,
                                           containView_.get());
        activityStateLable_->setTextAlignment(NSTextAlignment::Right);
        activityStateLable_->setNumberOfLines(0);
    }
    const double height = atom_ ? getTimeSize(*atom_, tableViewWidth_ - kHistoryMargin).height : 0;
    const CGRect frame = CGRectMake(6, CGRectGetMaxY(titleLable_->frame()), inner - 12, height);
    activityStartTimeLable_->setFrame(frame);
    activityStateLable_->setFrame(frame);
}

void ActivityHistoryCell::updateNicknameText() {
    nicknameLable_->setText(atom_ ? atom_->getAtomAuthorName().value_or("") : "");
}

void ActivityHistoryCell::setupKVO() {
    base_setupKVO();
    ++observation_;
    const std::shared_ptr<QVUser> author = atom_ ? atom_->author : nullptr;
    if (!author) {
        return;
    }
    // One redraw serves both sources: the author's profile and, if the contacts hold one, the
    // friend record. Either makes updateNicknameText work out the name afresh from atom_.
    const auto redraw = mainQueueReaction<ActivityHistoryCell>(*this, &ActivityHistoryCell::observation_,
                                                               &ActivityHistoryCell::updateNicknameText);
    kvoController()->keep(author->profileChanged.observe(redraw));
    if (const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(author->id)) {
        kvoController()->keep(record->aliasChanged.observe(redraw));
    }
}

void ActivityHistoryCell::avatarTapAction() {
    if (avatarAction_ && atom_) {
        avatarAction_(atom_);
    }
}

}  // namespace quelto
