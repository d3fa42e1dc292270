/*
 * Lays out one comment in a table row and computes the height that row needs. Both jobs start from
 * the same measured terms, so a host must use one width for the height and for the cell, and set
 * it before giving the comment. Giving a comment first renews the observations and then lays out
 * the row. A change of the comment's state lays out the whole row again, while a change to a
 * person only refreshes the avatar and reports a changed name line to the host.
 */
#include "feed/QVCommentCellCard.h"

#include <algorithm>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "comments/QVComment.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/KVOController.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "media/QVCommentAudioElement.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kCommentMargin = 6;
constexpr double kCommentAvatarSide = 40;
// Where the name, text and voice start: margin, avatar and margin again, 6 + 40 + 6.
constexpr double kCommentColumnX = 52;
constexpr double kCommentTimeHeight = 20;
constexpr double kCommentVoiceHeight = 36;
// The room a voice element takes in the stack: its height of 36 and a margin of 6 below it.
constexpr double kCommentVoiceRoom = 42;
constexpr UIColor kCommentTextColor = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kCommentNameColor = UIColor::fromRGB(119, 132, 133);

UIFont commentFont() {
    return UIFont::systemFontOfSize(14);
}

// The unbounded height lets the text wrap to as many lines as the width requires, matching labels
// whose number of lines is set to 0.
double heightInColumn(const std::string& text, double width) {
    return QVUtils::computeTextSize(text, commentFont(), CGSizeMake(width, CGFLOAT_MAX)).height;
}

}  // namespace

QVCommentCellCard::QVCommentCellCard(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::fromRGB(242, 242, 242));
}

QVCommentCellCard::~QVCommentCellCard() = default;

// The time is measured first because its width decides how much is left for the column, and the
// column's width decides how the name and text wrap. A create_time that cannot be parsed leaves
// the time unset and the rest is still measured.
QVCommentCellCard::Terms QVCommentCellCard::terms(const QVComment& comment, double tableWidth) {
    Terms terms;
    if (const auto date = IOS8601::dateFromISO8601(comment.create_time)) {
        terms.time = QVUtils::getDateString(*date);
    }
    terms.timeWidth = QVUtils::computeTextSize(terms.time, UIFont::systemFontOfSize(10),
                                               CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX))
                          .width;
    readNames(comment, terms);
    // The four margins lie before the avatar, after it, before the time and after it. With a table
    // of 320 and a time 60 wide the column is 196: it runs from 52 to 248, and the time starts at
    // 254.
    terms.columnWidth = tableWidth - terms.timeWidth - kCommentAvatarSide - 4 * kCommentMargin;
    terms.nameHeight = heightInColumn(nameLine(terms), terms.columnWidth);
    terms.hasText = comment.text && !comment.text->empty();
    terms.textHeight = terms.hasText ? heightInColumn(*comment.text, terms.columnWidth) : 0;
    terms.hasVoice = comment.getSingleAudioAtom() != nullptr;
    return terms;
}

// repliedName stays unset unless the comment has a parent with an author, and that is how the
// other methods recognise a reply. An author replied to without a name gives an empty string,
// which still counts as a reply.
void QVCommentCellCard::readNames(const QVComment& comment, Terms& terms) {
    terms.authorName = comment.getAtomAuthorName().value_or("");
    if (comment.parent && comment.parent->author) {
        terms.repliedName = comment.parent->getAtomAuthorName().value_or("");
    }
}

// The plain text of the name label, used to measure it and to detect a changed name. It must stay
// equal to the pieces layoutNameAndTime joins, or the label's height would be measured for another
// text.
std::string QVCommentCellCard::nameLine(const Terms& terms) {
    std::string line = terms.authorName;
    if (terms.repliedName) {
        line += NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY") + *terms.repliedName;
    }
    return line + ":";
}

// Mirrors the offsets updateUI stacks by. A name 17 high, a text 34 high and a voice give 17 + 12
// + 34 + 6 + 42 = 111; short comments are raised to kMinimumHeight.
double QVCommentCellCard::computeCommentAtomHeight(const QVComment& comment, double maxWidth) {
    const Terms shared = terms(comment, maxWidth);
    double height = shared.nameHeight + 2 * kCommentMargin;
    if (shared.hasText) {
        height += shared.textHeight + kCommentMargin;
    }
    if (shared.hasVoice) {
        height += kCommentVoiceRoom;
    }
    return std::max(height, kMinimumHeight);
}

// A null comment is accepted: the old observations are replaced by none, and updateUI leaves the
// views as they are.
void QVCommentCellCard::setCommentAtom(const std::shared_ptr<QVComment>& comment) {
    atom_ = comment;
    initKVO();
    updateUI();
}

void QVCommentCellCard::updateUI() {
    if (!atom_) {
        return;
    }
    const Terms shared = terms(*atom_, tableViewWidth_);
    layoutAvatar();
    layoutNameAndTime(shared);
    double y = shared.nameHeight + 2 * kCommentMargin;
    y = layoutText(shared, y);
    y = layoutVoice(y);
    if (!spLineView_) {
        spLineView_ = QVUtils::insertSPLine(CGRectZero, UIColor::lightGrayColor(), contentView());
    }
    // Uses the same lower bound as the row height, so the line fills the last half point of the
    // row: at a height of 100 it sits at 99.5.
    spLineView_->setFrame(CGRectMake(0, std::max(y, kMinimumHeight) - 0.5, tableViewWidth_, 0.5));
}

void QVCommentCellCard::layoutAvatar() {
    if (!avatarView_) {
        avatarView_ = std::make_shared<QVAvatarView>(
            CGRectMake(kCommentMargin, kCommentMargin, kCommentAvatarSide, kCommentAvatarSide));
        avatarView_->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(
            this, [this](UIGestureRecognizer*) { avatarTapAction(); }, avatarView_.get());
        contentView()->addSubview(avatarView_);
    }
    // Kept so that peopleChanged can tell a new avatar address from the one already on show.
    shownAvatar_ = shownAvatarAddress();
    if (atom_->author) {
        avatarView_->setUser(*atom_->author);
    }
}

void QVCommentCellCard::layoutNameAndTime(const Terms& terms) {
    if (!timeLable_) {
        timeLable_ = QVUtils::insertLabel(CGRectZero, "", contentView());
        timeLable_->setFont(UIFont::systemFontOfSize(10));
        timeLable_->setTextColor(UIColor::lightGrayColor());
        timeLable_->setTextAlignment(NSTextAlignment::Right);
    }
    // The label is exactly as wide as the measured time and ends one margin from the right edge,
    // clear of the name column.
    timeLable_->setFrame(CGRectMake(tableViewWidth_ - terms.timeWidth - kCommentMargin,
                                    kCommentMargin, terms.timeWidth, kCommentTimeHeight));
    timeLable_->setText(terms.time);

    if (!authorLable_) {
        authorLable_ = QVUtils::insertLabel(CGRectZero, "", contentView());
        authorLable_->setFont(commentFont());
        authorLable_->setNumberOfLines(0);
        authorLable_->setTextColor(kCommentTextColor);
    }
    authorLable_->setFrame(
        CGRectMake(kCommentColumnX, kCommentMargin, terms.columnWidth, terms.nameHeight));
    // The pieces follow nameLine in order and wording; only the colours differ, the names in one
    // and the reply wording and colon in the other.
    TextAttributes name;
    name.foregroundColor = kCommentNameColor;
    TextAttributes plain;
    plain.foregroundColor = kCommentTextColor;
    NSAttributedString line(terms.authorName, name);
    if (terms.repliedName) {
        line.appendAttributedString(
            NSAttributedString(NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY"), plain));
        line.appendAttributedString(NSAttributedString(*terms.repliedName, name));
    }
    line.appendAttributedString(NSAttributedString(":", plain));
    authorLable_->setAttributedText(std::move(line));
    // The line now on show, against which peopleChanged compares later names.
    shownNameLine_ = nameLine(terms);
}

// Returns the offset below the text, or y unchanged without one. The label is then removed, so a
// reused cell does not keep the previous comment's text.
double QVCommentCellCard::layoutText(const Terms& terms, double y) {
    if (!terms.hasText) {
        if (textCommentLable_) {
            textCommentLable_->removeFromSuperview();
            textCommentLable_.reset();
        }
        return y;
    }
    if (!textCommentLable_) {
        textCommentLable_ = QVUtils::insertLabel(CGRectZero, "", contentView());
        textCommentLable_->setFont(commentFont());
        textCommentLable_->setTextColor(kCommentTextColor);
        textCommentLable_->setNumberOfLines(0);
    }
    textCommentLable_->setFrame(
        CGRectMake(kCommentColumnX, y, terms.columnWidth, terms.textHeight));
    textCommentLable_->setText(atom_->text.value_or(""));
    return y + terms.textHeight + kCommentMargin;
}

// Follows the same audio lookup as terms.hasVoice, so the layout and the row height agree on
// whether there is a voice. The element is as wide as its duration calls for, a missing duration
// counting as 0.
double QVCommentCellCard::layoutVoice(double y) {
    const auto voice = atom_->getSingleAudioAtom();
    if (!voice) {
        if (audioCommentView_) {
            audioCommentView_->removeFromSuperview();
            audioCommentView_.reset();
        }
        return y;
    }
    const CGRect frame = CGRectMake(
        kCommentColumnX, y, QVCommentAudioElement::computeWidth(voice->duration.value_or(0)),
        kCommentVoiceHeight);
    if (!audioCommentView_) {
        audioCommentView_ = std::make_shared<QVCommentAudioElement>(frame);
        contentView()->addSubview(audioCommentView_);
    }
    audioCommentView_->setFrame(frame);
    audioCommentView_->setAudioMedia(voice, atom_);
    return y + kCommentVoiceRoom;
}

void QVCommentCellCard::avatarTapAction() {
    if (avatarAction_ && atom_) {
        avatarAction_(atom_);
    }
}

// The counter moves on before new reactions are made, as they are given it to tell an earlier
// comment's reactions from current ones. The fresh controller replaces the one that held the
// previous comment's observations.
void QVCommentCellCard::initKVO() {
    ++observation_;
    observations_ = std::make_unique<KVOController>();
    if (!atom_) {
        return;
    }
    // The new state itself is ignored, because updateUI reads everything again from the comment.
    observations_->observe<std::optional<std::int32_t>>(
        atom_->commentState,
        [react = mainQueueReaction(*this, &QVCommentCellCard::observation_,
                                   &QVCommentCellCard::updateUI)](const auto&) { react(); });
    // People's names and avatars are plain fields: the people manager's broadcast says when
    // they changed, and the row compares them with what it shows.
    observations_->keep(NotificationCenter::defaultCenter().addObserver(
        QVContactsManager::kFriendInfoUpdateMessage,
        [react = mainQueueReaction(*this, &QVCommentCellCard::observation_,
                                   &QVCommentCellCard::peopleChanged)](const Notification&) {
            react();
        }));
    // A refresh of the friend list merges aliases without that broadcast: the records tell.
    QVContactsManager& people = QVContactsManager::sharedInstance();
    // Covers the author and the author replied to. Either may be null or have no friend record,
    // and is then skipped. If both are the same person, peopleChanged runs twice, and the second
    // run finds the name line already updated.
    for (const std::shared_ptr<QVUser>& person : {atom_->author, atom_->parent ? atom_->parent->author : nullptr}) {
        if (const std::shared_ptr<QVFriend> record = person ? people.getFriendByID(person->id) : nullptr) {
            observations_->keep(record->aliasChanged.observe(
                mainQueueReaction(*this, &QVCommentCellCard::observation_, &QVCommentCellCard::peopleChanged)));
        }
    }
}

std::optional<std::string> QVCommentCellCard::shownAvatarAddress() const {
    return atom_ && atom_->author ? atom_->author->icon_url : std::nullopt;
}

// The avatar has a fixed size, so it is replaced at once. A new name may wrap to another number of
// lines and change the row height, which the table decides, so the host is told instead of the
// label being set here.
void QVCommentCellCard::peopleChanged() {
    if (!atom_) {
        return;
    }
    if (shownAvatarAddress() != shownAvatar_) {
        layoutAvatar();
    }
    // Only the names are filled in, which is all nameLine reads; nothing needs measuring for the
    // comparison.
    Terms names;
    readNames(*atom_, names);
    if (std::string line = nameLine(names); line != shownNameLine_) {
        // Heard once per change, whether or not the host lays the row out again.
        shownNameLine_ = std::move(line);
        if (authorNameUpdateHandle_) {
            authorNameUpdateHandle_(*this);
        }
    }
}

}  // namespace quelto
