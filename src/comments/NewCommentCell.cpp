/*
 * Builds a comment notice's row from top to bottom: a line of name and time, the comment area,
 * then the post's summary. The row's height is computed from the notice alone by
 * commentCellHeight, and updateUI divides that same height again, so the two must change together.
 * Setting a notice stores it in atom_ and hands its people to the base class; updateUI and
 * setupCommentView read everything back from atom_. A missing notice, comment or voice clip leaves
 * its part blank.
 */
#include "comments/NewCommentCell.h"

#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "comments/QVComment.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "comments/SimpleMsgView.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NSCalendar.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kCommentLineHeight = 36;
constexpr double kCommentTextLine = 24;
constexpr double kCommentVoiceArea = 40;
constexpr double kCommentBarHeight = 30;

// Absent and empty text count alike, and either one makes the comment take the voice layout.
bool commentHasText(const QVComment& comment) { return !comment.text.value_or("").empty(); }

// The comment area's height: its text or voice bar, under a reply line for a reply.
double commentAreaHeight(const QVComment& comment) {
    // A plain text comment takes 24 and a voice comment 40; as replies they take 48 and 64.
    return (commentHasText(comment) ? kCommentTextLine : kCommentVoiceArea) +
           (comment.parent ? kCommentTextLine : 0);
}

std::shared_ptr<UILabel> insertCommentLabel(CGRect frame, UIView* parent) {
    auto label = QVUtils::insertLabel(frame, "", parent);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(SimpleMsgView::kTextColor);
    return label;
}

}  // namespace

// Plain text gives 24 + 36 + 70 + 6 = 136 and a voice reply 40 + 84 + 70 + 6 = 200. A reply's row
// is 48 higher: its reply line takes 24 of that and updateUI gives the rest to the summary. A
// notice without a comment is as high as a voice one, 152.
double NewCommentCell::commentCellHeight(const QVCommentPushMsgResponse& notice) {
    const bool hasText = notice.comment && commentHasText(*notice.comment);
    const bool reply = notice.comment && notice.comment->parent;
    return (hasText ? 24.0 : 40.0) + (reply ? 84.0 : 36.0) + 70 + 6;
}

// The rules, the first that holds: an earlier year gives the year; this year, a month not
// later than this one and a day of the month earlier than today's give month and day; today
// gives the word for today and the time; anything else (also an earlier month whose day of
// the month is today's or later, and the future) gives the year again.
std::string NewCommentCell::getDateString(Date date) {
    // Both times are split into calendar fields and compared by those, not by elapsed hours: at
    // 00:10 a comment from 23:50 the evening before is no longer today's.
    const NSDateComponents when = NSCalendar::components(date);
    const NSDateComponents now = NSCalendar::components(AppContext::current().clock().now());
    const bool sameYear = when.year == now.year;
    const std::string withYear = std::to_string(when.year) + "-" + QVUtils::monthDayText(when) + " " + QVUtils::clockText(when);
    if (when.year < now.year) {
        return withYear;
    }
    if (sameYear && when.month <= now.month && when.day < now.day) {
        return QVUtils::monthDayText(when) + " " + QVUtils::clockText(when);
    }
    if (sameYear && when.month == now.month && when.day == now.day) {
        return NSLocalizedString("CHAT_TODAY") + QVUtils::clockText(when);
    }
    return withYear;
}

// The width grows evenly and meets its cap without a jump: 0 gives 60, 15000 gives 60 + 40 = 100,
// 30000 gives 140, and so does anything longer.
double NewCommentCell::computeWidth(double milliseconds) {
    return milliseconds > 30000 ? 140 : 60 + milliseconds * 80 / 30000;
}

void NewCommentCell::setCommentPushMsg(std::shared_ptr<QVCommentPushMsgResponse> notice) {
    // Stored before showNotice, because updateUI takes the notice from atom_ and not from
    // arguments.
    atom_ = std::move(notice);
    const std::shared_ptr<QVComment> comment = atom_ ? atom_->comment : nullptr;
    showNotice(comment ? comment->author : nullptr, atom_ ? atom_->object : nullptr);
}

void NewCommentCell::updateUI() {
    const std::shared_ptr<QVComment> comment = atom_ ? atom_->comment : nullptr;
    const double height = atom_ ? commentCellHeight(*atom_) : 0;
    const double area = comment ? commentAreaHeight(*comment) : 0;
    std::string time;
    // A missing or unreadable time leaves the text empty and the row is still laid out.
    if (const auto date = IOS8601::dateFromISO8601(comment ? comment->create_time : std::nullopt)) {
        time = getDateString(*date);
    }
    const double width = tableViewWidth();
    // The time goes first because the nickname gets just the width it leaves over.
    const double timeWidth = layoutAvatarAndTime(height, time, kCommentLineHeight);
    layoutNickname(CGRectMake(kColumnX, 0, width - timeWidth - kColumnX, kCommentLineHeight));
    setupCommentView(CGRectMake(kColumnX, kCommentLineHeight, width - 66, area));
    // The summary starts below the comment area and ends 6 above the row's bottom: for plain text,
    // 136 - 42 - 24 = 70 high.
    layoutSummary(CGRectMake(kColumnX, kCommentLineHeight + area, width - 66, height - 42 - area));
}

void NewCommentCell::setupCommentView(CGRect frame) {
    // Cells are reused, so the previous notice's labels and bar go with their whole container
    // instead of being reset one by one.
    if (commentView_) {
        commentView_->removeFromSuperview();
    }
    commentView_ = QVUtils::insertView(frame, containView());
    const std::shared_ptr<QVComment> comment = atom_ ? atom_->comment : nullptr;
    if (!comment) {
        return;
    }
    const double width = frame.size.width;
    double y = 0;
    // The reply line is one label with three runs, so that the name of the answered comment's
    // author can have its own colour; y then moves the comment itself below it.
    if (comment->parent) {
        TextAttributes plain;
        plain.foregroundColor = SimpleMsgView::kTextColor;
        TextAttributes name;
        name.foregroundColor = SimpleMsgView::kNameColor;
        NSAttributedString line(NSLocalizedString("PUBLIC_ATOM_COMMENT_LIST_REPLY"), plain);
        line.appendAttributedString(NSAttributedString(SimpleMsgView::shownText(comment->parent->getAtomAuthorName()), name));
        line.appendAttributedString(NSAttributedString(":", plain));
        insertCommentLabel(CGRectMake(0, 0, width, kCommentTextLine), commentView_.get())->setAttributedText(std::move(line));
        y = kCommentTextLine;
    }
    // Text wins over voice, as in the height computation: a comment carrying both shows its text
    // and no bar.
    if (commentHasText(*comment)) {
        insertCommentLabel(CGRectMake(0, y, width, kCommentTextLine), commentView_.get())
            ->setText(SimpleMsgView::shownText(comment->text));
        return;
    }
    // Without a clip the area stays blank, though the row's height has already reserved the 40 for
    // it.
    const std::shared_ptr<QVMediaFile> voice = comment->getSingleAudioAtom();
    if (!voice) {
        return;
    }
    // The bar only shows the clip's length: this list does not play voice.
    const double duration = voice->duration.value_or(0);
    const double barWidth = computeWidth(duration);
    auto bar = QVUtils::insertView(CGRectMake(0, y + 5, barWidth, kCommentBarHeight), commentView_.get());
    bar->setBackgroundColor(QVColors::kLightGrey);
    // Half of the bar's height of 30, which makes its ends half circles.
    bar->layer().cornerRadius = 15;
    bar->setClipsToBounds(true);
    QVUtils::insertImgView(CGRectMake(6, 8, 14, 14), UIImage::imageNamed("play_l_3"), bar.get());
    insertCommentLabel(CGRectMake(barWidth / 2 + 6, 0, barWidth - 30, kCommentBarHeight), bar.get())
        ->setText(QVUtils::changeSecondsToMinute(voice->duration.value_or(0)));
}

}  // namespace quelto
