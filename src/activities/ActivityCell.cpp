/*
 * Turns an activity alert into a table row: its kind selects the title, detail and reason texts,
 * and the size functions measure those same texts for a given width. Setting an alert runs
 * updateUI, which makes the views on first use, then stacks title, detail and optional reason
 * downwards from the measured heights. The texts and sizes are computed from the alert alone,
 * without a cell, so a row can be measured before it exists. Text, font and margins must stay in
 * step between measuring and drawing, or labels get clipped.
 */
#include "activities/ActivityCell.h"

#include <cfloat>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/QVActivityRemind.h"
#include "core/IOS8601.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

using Remind = QVActivityRemind;

constexpr UIColor kRemindText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kRemindHighlight = UIColor::fromRGB(87, 109, 130);
constexpr double kRemindTextX = 52;
constexpr double kRemindGap = 6;
constexpr double kRemindAvatarSide = 40;
// The fonts are built on the first call and then shared, not at program start.
const UIFont& remindTitleFont() {
    static const UIFont font = UIFont::boldSystemFontOfSize(15);
    return font;
}
const UIFont& remindTextFont() {
    static const UIFont font = UIFont::systemFontOfSize(15);
    return font;
}
const UIFont& remindTimeFont() {
    static const UIFont font = UIFont::systemFontOfSize(14);
    return font;
}

// An alert without a type is treated as a join alert, in its texts as well as its avatar.
std::int32_t remindType(const Remind& remind) { return remind.type.value_or(Remind::kTypeJoin); }

// The kinds of alert that are about a person: the row shows them as its title and avatar.
bool isAboutSender(const Remind& remind) {
    switch (remindType(remind)) {
        case Remind::kTypeJoin:
        case Remind::kTypeInvite:
        case Remind::kTypeRemove:
        case Remind::kTypeQuit:
        case Remind::kTypeDelete:
        case Remind::kTypeCancel:
            return true;
        default:
            return false;
    }
}

std::string remindActivityTitle(const Remind& remind) {
    return remind.activity ? remind.activity->title.value_or("") : "";
}

// The activity's title between two "#".
std::string hashedTitle(const std::string& title) { return "#" + title + "#"; }

struct RemindDetail {
    std::string text;
    std::string highlighted;  // its first occurrence stands out
};

// The check-in kinds: the round's title between "#" and a space when it has one, then the text.
RemindDetail checkInDetail(const Remind& remind, const char* key) {
    // With the reason "Day 1" the text begins "#Day 1# " and "#Day 1#" is highlighted. Without a
    // reason the highlight is empty, which getCellDetail takes as none.
    const std::string reason = remind.sign ? remind.sign->reason.value_or("") : "";
    const std::string round = reason.empty() ? "" : hashedTitle(reason);
    return {round + (reason.empty() ? "" : " ") + NSLocalizedString(key), round};
}

RemindDetail detailOf(const Remind& remind) {
    const std::int32_t type = remindType(remind);
    const std::string title = hashedTitle(remindActivityTitle(remind));
    // The same hashed title goes into the text and into the highlight, so that getCellDetail can
    // find it there.
    const auto aboutActivity = [&](const char* key) {
        return RemindDetail{LocalizedFormat::string(key, {title}), title};
    };
    // This leans on the numeric order of the kinds: those from join up to the start reminder, and
    // cancel, get the "not exist" text when their activity is missing. Renumbering the constants
    // or adding one inside the range changes which alerts do.
    const bool vanishes = type <= Remind::kTypeStartReminder || type == Remind::kTypeCancel;
    if (!remind.activity && type >= Remind::kTypeJoin && vanishes) {
        return {NSLocalizedString("ACTIVITY_ALERT_NOT_EXIST"), ""};
    }
    switch (type) {
        case Remind::kTypeJoin: return aboutActivity("ACTIVITY_ALERT_JONT");
        case Remind::kTypeInvite: return aboutActivity("ACTIVITY_ALERT_INVITE");
        case Remind::kTypeRemove: return aboutActivity("ACTIVITY_ALERT_REMOVE");
        case Remind::kTypeQuit: return aboutActivity("ACTIVITY_ALERT_QUIT");
        case Remind::kTypeDelete: return aboutActivity("ACTIVITY_ALERT_DELETE");
        case Remind::kTypeCancel: return aboutActivity("ACTIVITY_ALERT_CANCEL");
        case Remind::kTypeNotice: return aboutActivity("ACTIVITY_ALERT_NOICE");
        case Remind::kTypeStartReminder:
            // A value is the time left, put into the text after the title; no value selects the
            // expired text.
            if (const std::optional<std::string> left = ActivityCell::getActivityAlertTime(remind)) {
                return {LocalizedFormat::string("ACTIVITY_ALERT_REMIND_TIME", {title, *left}), title};
            }
            return aboutActivity("ACTIVITY_ALERT_EXPIRED");
        case Remind::kTypeUpdate: return {NSLocalizedString("ACTIVITY_ALERT_REMIND_UPDATE"), ""};
        case Remind::kTypeJoined: {
            // Join code 1234 is shown and highlighted as "[1234]"; without a code the brackets
            // stay empty.
            const std::string code = "[" + (remind.join_code ? std::to_string(*remind.join_code) : "") + "]";
            return {LocalizedFormat::string("ACTIVITY_ALERT_JOINED", {code}), code};
        }
        case Remind::kTypeCheckInBegin: return checkInDetail(remind, "ACTIVITY_ALERT_CHECKIN_BEGIN");
        case Remind::kTypeCheckInEnd: return checkInDetail(remind, "ACTIVITY_ALERT_CHECKIN_END");
        // An unknown kind has no detail; getCellTitle gives it the "unsupported" title.
        default: return {};
    }
}

// Measured without a height limit, raised to whole points.
CGSize remindTextSize(const std::string& text, const UIFont& font, double width) {
    return QVUtils::computeTextSize(text, font, CGSizeMake(width, CGFLOAT_MAX));
}

double remindTitleWidth(const Remind& remind, double maxWidth) {
    // 64 is the text's left edge at 52, a gap of 6 before the time and a right margin of 6. At
    // width 320 with a time 80 wide, the title gets 176 and ends at 228, and the time starts at
    // 234. updateUI repeats this sum for the title's frame, so change both together.
    return maxWidth - 64 - ActivityCell::computeTimeSize(remind, maxWidth).width;
}

}  // namespace

ActivityCell::ActivityCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

// --- Texts ---

std::string ActivityCell::getCellTitle(const QVActivityRemind& remind) {
    std::string title;
    switch (remindType(remind)) {
        case Remind::kTypeStartReminder:
        case Remind::kTypeUpdate:
        case Remind::kTypeNotice:
            title = NSLocalizedString("ACTIVITY_ALERT_REMIND");
            break;
        case Remind::kTypeJoined:
        case Remind::kTypeCheckInBegin:
        case Remind::kTypeCheckInEnd:
            title = remindActivityTitle(remind);
            break;
        default:
            // Both the kinds about a person and the unknown ones arrive here; only the former have
            // a sender to name.
            if (isAboutSender(remind)) {
                title = remind.sender ? remind.sender->getUserDisplayName().value_or("") : "";
            } else {
                title = NSLocalizedString("ACTIVITY_ALERT_UNSUPPORT");
            }
    }
    // A space stands in for an empty title so that there is a character to measure: the time label
    // takes its height from the title, and the detail is placed below it.
    return title.empty() ? " " : title;
}

std::string ActivityCell::getCellTime(const QVActivityRemind& remind) {
    const std::optional<Date> made = IOS8601::dateFromISO8601(remind.create_time);
    return made ? IOS8601::toIOS8601DateString(*made) : "";
}

NSAttributedString ActivityCell::getCellDetail(const QVActivityRemind& remind) {
    const RemindDetail detail = detailOf(remind);
    TextAttributes plain;
    plain.font = remindTextFont();
    plain.foregroundColor = kRemindText;
    NSAttributedString styled(detail.text, plain);
    // The empty highlight is ruled out first because find would report it at position 0.
    const std::size_t at = detail.highlighted.empty() ? std::string::npos : detail.text.find(detail.highlighted);
    if (at != std::string::npos) {
        TextAttributes highlight = plain;
        highlight.foregroundColor = kRemindHighlight;
        // find counts bytes while the attribute range counts UTF-16 units, so both the offset and
        // the length are converted. In "你好 #A#" the title is at byte 7 but at unit 3. Passing the
        // byte offset would colour the wrong characters after any non-ASCII text.
        styled.addAttributes(highlight, NSRange{UTF16::length(std::string_view(detail.text).substr(0, at)),
                                                UTF16::length(detail.highlighted)});
    }
    return styled;
}

std::optional<std::string> ActivityCell::getCellReason(const QVActivityRemind& remind) {
    const std::int32_t type = remindType(remind);
    // Only delete and cancel alerts have a reason line. For them a missing comment still gives the
    // line, with an empty comment in it; for the others the empty optional makes updateUI hide the
    // label.
    if (type != Remind::kTypeDelete && type != Remind::kTypeCancel) {
        return std::nullopt;
    }
    return LocalizedFormat::string("ACTIVITY_ALERT_REASON", {remind.comment.value_or("")});
}

std::optional<std::string> ActivityCell::getActivityAlertTime(const QVActivityRemind& remind) {
    return remind.activity ? remind.activity->getActivityAlertTime() : std::nullopt;
}

// --- Sizes ---

CGSize ActivityCell::computeTimeSize(const QVActivityRemind& remind, double /*maxWidth*/) {
    // Measured without a width limit, so the time stays on one line and the title gets what is
    // left; maxWidth has no effect.
    return remindTextSize(getCellTime(remind), remindTimeFont(), CGFLOAT_MAX);
}

CGSize ActivityCell::computeTitleSize(const QVActivityRemind& remind, double maxWidth) {
    return remindTextSize(getCellTitle(remind), remindTitleFont(), remindTitleWidth(remind, maxWidth));
}

CGSize ActivityCell::computeDetailSize(const QVActivityRemind& remind, double maxWidth) {
    // Measures the unstyled text. That fits the styled one because the highlight changes only the
    // colour, not the font. The 58 is the left edge at 52 plus a right margin of 6.
    return remindTextSize(detailOf(remind).text, remindTextFont(), maxWidth - 58);
}

CGSize ActivityCell::computeReasonSize(const QVActivityRemind& remind, double maxWidth) {
    const std::optional<std::string> reason = getCellReason(remind);
    return reason ? remindTextSize(*reason, remindTextFont(), maxWidth - 58) : CGSizeMake(0, 0);
}

double ActivityCell::computeActivityHeight(const QVActivityRemind& remind, double maxWidth) {
    // A title of 18, a detail of 36 and a reason of 18 add up to 18 + 12 + 36 + 6 + 18 + 6 = 96,
    // the height updateUI reaches for the same alert. Short rows are raised to kMinHeight.
    const double height = computeTitleSize(remind, maxWidth).height + kRemindGap * 2 +
                          computeDetailSize(remind, maxWidth).height + kRemindGap +
                          computeReasonSize(remind, maxWidth).height + kRemindGap;
    return std::max(height, kMinHeight);
}

// --- The row ---

void ActivityCell::setRemind(std::shared_ptr<QVActivityRemind> remind) {
    remindAtom_ = std::move(remind);
    updateUI();
}

// Runs once per cell, from the first updateUI. The title, detail and reason labels have no line
// limit because their heights are measured for wrapped text; a limit would cut off what the row
// has made room for.
void ActivityCell::makeViews() {
    containView_ = QVUtils::insertView(CGRectZero, contentView());
    avatarView_ = std::make_shared<QVAvatarView>(CGRectMake(6, 6, kRemindAvatarSide, kRemindAvatarSide));
    containView_->addSubview(avatarView_);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarClickAction(); }, avatarView_.get());
    titleLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    titleLable_->setFont(remindTitleFont());
    titleLable_->setTextColor(kRemindText);
    titleLable_->setNumberOfLines(0);
    timeLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    timeLable_->setFont(remindTimeFont());
    timeLable_->setTextColor(QVColors::kLightGrey);
    timeLable_->setTextAlignment(NSTextAlignment::Right);
    detailLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    detailLable_->setFont(remindTextFont());
    detailLable_->setNumberOfLines(0);
    reasonLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    reasonLable_->setFont(remindTextFont());
    reasonLable_->setTextColor(kRemindText);
    reasonLable_->setNumberOfLines(0);
    spLineView_ = QVUtils::insertSPLine(CGRectZero, QVColors::kLightGrey, containView_.get());
}

void ActivityCell::updateUI() {
    if (!containView_) {
        makeViews();
    }
    // Without an alert the views exist but keep their present contents.
    if (!remindAtom_) {
        return;
    }
    const QVActivityRemind& remind = *remindAtom_;
    const double width = tableViewWidth_;
    const double timeWidth = computeTimeSize(remind, width).width;
    const double titleHeight = computeTitleSize(remind, width).height;
    titleLable_->setFrame(CGRectMake(kRemindTextX, kRemindGap, width - 64 - timeWidth, titleHeight));
    titleLable_->setText(getCellTitle(remind));
    timeLable_->setFrame(CGRectMake(width - timeWidth - kRemindGap, kRemindGap, timeWidth, titleHeight));
    timeLable_->setText(getCellTime(remind));
    const double detailTop = titleHeight + kRemindGap * 2;
    const double detailHeight = computeDetailSize(remind, width).height;
    detailLable_->setFrame(CGRectMake(kRemindTextX, detailTop, width - 58, detailHeight));
    detailLable_->setAttributedText(getCellDetail(remind));
    double height = detailTop + detailHeight + kRemindGap;
    const std::optional<std::string> reason = getCellReason(remind);
    // Set on every update, since a reused cell may have shown a reason for its previous alert.
    reasonLable_->setHidden(!reason);
    if (reason) {
        const double reasonHeight = computeReasonSize(remind, width).height;
        reasonLable_->setFrame(CGRectMake(kRemindTextX, height, width - 58, reasonHeight));
        reasonLable_->setText(*reason);
        height += reasonHeight + kRemindGap;
    }
    // The container can be framed only now that the reason has had its chance to add to the
    // height. The separator takes up the last half point inside it.
    containView_->setFrame(CGRectMake(0, 0, width, height));
    spLineView_->setFrame(CGRectMake(0, height - 0.5, width, 0.5));
    updateAvatar();
}

void ActivityCell::updateAvatar() {
    // An alert about a person whose sender is missing falls back to the activity icon, as do the
    // kinds that are not about a person.
    const bool showsSender = remindAtom_ && remindAtom_->sender && isAboutSender(*remindAtom_);
    if (showsSender) {
        avatarView_->setUser(*remindAtom_->sender);
    } else {
        avatarView_->setImage(UIImage::imageNamed("icon_new_activity"));
    }
    // Taps depend on the sender alone, not on the picture: a notice that has a sender shows the
    // icon, yet tapping it still runs the avatar action.
    avatarView_->setUserInteractionEnabled(remindAtom_ && remindAtom_->sender);
}

void ActivityCell::avatarClickAction() {
    // The action is optional, and it receives the sender rather than the alert.
    if (avatarAction_ && remindAtom_ && remindAtom_->sender) {
        avatarAction_(remindAtom_->sender);
    }
}

}  // namespace quelto
