/*
 * Draws a small summary of one post: the author's name with a mark for the kind of post, then
 * lines chosen by the type bits. setPublishAtom stores the post and updateUI picks setupActivity
 * or setupPost, which place their parts by thirds of the view's height. Layout happens at that
 * moment from the current frame, so the frame must be set first. Parts are added and not removed,
 * so one view serves one post and another post takes a new view, as QVNoticeCell::layoutSummary
 * does.
 */
#include "comments/SimpleMsgView.h"

#include <algorithm>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kSummaryMargin = 6;

// The unlimited width keeps the text from wrapping, so the result is its length on a single line.
double summaryTextWidth(const std::string& text, const UIFont& font, double height) {
    return QVUtils::computeTextSize(text, font, CGSizeMake(CGFLOAT_MAX, height)).width;
}

// The author line's room at the right: wider on the larger phones.
double authorLineRightMargin() {
    // The author line starts 6 points in, so a margin of 12 leaves 6 free at the right edge, while
    // 6 lets the line reach the edge. Pads take the narrow value whatever their height.
    const bool largePhone = QVUtils::screenSize().height >= 667 &&
                            UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
    return largePhone ? 12 : 6;
}

bool hasBit(std::int32_t bits, std::int32_t bit) { return (bits & bit) != 0; }

}  // namespace

SimpleMsgView::SimpleMsgView(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::fromRGB(242, 242, 242));
}

std::string SimpleMsgView::shownText(const std::optional<std::string>& text) {
    // The limit counts UTF-16 units, but the cut falls between whole graphemes: an emoji or
    // accented letter that would cross the limit is left out entirely. A missing text becomes an
    // empty one.
    return text ? UTF16::prefixOfWholeGraphemes(*text, kMaxShownUnits) : std::string();
}

void SimpleMsgView::setPublishAtom(std::shared_ptr<QVPublishAtom> atom) {
    publishAtom_ = std::move(atom);
    updateUI();
}

void SimpleMsgView::updateUI() {
    // Without a post nothing is drawn, and nothing already drawn is taken away.
    if (!publishAtom_) {
        return;
    }
    // Three lines and four gaps of 2 fill the height. At a height of 68 a line is 20, and the
    // lines of an activity start at 2, 24 and 46, the last ending at 66.
    const double line = (frame().size.height - 8) / 3;
    // The type is a set of bits, and the activity bit outweighs the others: an activity that also
    // has a picture or text still gets the three activity lines.
    if (hasBit(publishAtom_->getAtomType(), QVPublishAtom::kAtomActivity)) {
        setupActivity(line);
    } else {
        setupPost(line);
    }
}

void SimpleMsgView::setupActivity(double line) {
    const double width = frame().size.width - 2 * kSummaryMargin;
    setupUserLable(CGRectMake(kSummaryMargin, 2, width, line));
    titleLable_ = setupIconLine(CGRectMake(kSummaryMargin, line + 4, width, line), "activity_title_icon",
                                shownText(publishAtom_->title));
    std::string start;
    // A start time that is missing or cannot be parsed leaves the text empty; the icon line is
    // still drawn.
    if (const auto date = IOS8601::dateFromISO8601(publishAtom_->start_time)) {
        start = IOS8601::stringWithoutSecondFromDate(*date);
    }
    startTimeLable_ = setupIconLine(CGRectMake(kSummaryMargin, 2 * line + 6, width, line), "activity_day_icon", start);
}

void SimpleMsgView::setupPost(double line) {
    const double width = frame().size.width;
    const double height = frame().size.height;
    const std::int32_t bits = publishAtom_->getAtomType();
    double picture = 0;
    // Both the bit and an actual image are needed. With either missing, `picture` stays 0 and the
    // text starts at the left margin; otherwise a square as high as the view is taken from the
    // left, so at height 68 the text starts at 74.
    if (const auto first = hasBit(bits, QVPublishAtom::kAtomPicture) ? publishAtom_->getSingleImageAtom() : nullptr) {
        thumbnailView_ = QVUtils::insertImgView(CGRectMake(0, 0, height, height), nullptr, this);
        thumbnailView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForPublish(*first),
                                        UIImage::imageNamed(GlobalData::sharedInstance().defultImage));
        picture = height;
    }
    setupUserLable(CGRectMake(picture + kSummaryMargin, 2, width - picture - authorLineRightMargin(), line));

    double y = line + 4;
    // A block is two lines high. At height 68 the text block runs from 24 to 64, under the author
    // line.
    const auto block = [&](double top) {
        return CGRectMake(picture + kSummaryMargin, top, width - picture - 2 * kSummaryMargin, 2 * line);
    };
    // The bit alone is not enough: a post marked as text whose content is missing or empty counts
    // as having none, which leaves room for the voice clip below.
    const bool hasText = hasBit(bits, QVPublishAtom::kAtomText) && !publishAtom_->text_content.value_or("").empty();
    const bool hasVoteTitle = hasBit(bits, QVPublishAtom::kAtomVote) && !publishAtom_->title.value_or("").empty();
    if (hasText) {
        textLable_ = setupTextBlock(block(y), shownText(publishAtom_->text_content));
        y += line + 2;
    }
    if (hasVoteTitle) {
        voteTitleLable_ = setupTextBlock(block(y), shownText(publishAtom_->title));
        y += line + 2;
    }
    // The clip is the last choice, drawn when neither picture nor text is shown. A vote title does
    // not rule it out; the clip then moves down by one line and its gap.
    if (picture == 0 && !hasText && hasBit(bits, QVPublishAtom::kAtomVoice)) {
        setupBlogAudioView(CGRectMake(kSummaryMargin, y, width - 2 * kSummaryMargin, 2 * line));
    }
}

std::optional<std::string> SimpleMsgView::kindMark() const {
    const std::int32_t bits = publishAtom_->getAtomType();
    // The order decides which mark wins when several bits are set: an activity with a voice clip
    // is marked as media. Plain text or picture posts get no mark.
    if (hasBit(bits, QVPublishAtom::kAtomVoice) || hasBit(bits, QVPublishAtom::kAtomOtherMedia)) {
        return NSLocalizedString("PUBLIC_ATOM_INFO_MEDIA");
    }
    if (hasBit(bits, QVPublishAtom::kAtomActivity)) {
        return NSLocalizedString("PUBLIC_ATOM_INFO_ACTIVITY");
    }
    if (hasBit(bits, QVPublishAtom::kAtomVote)) {
        return NSLocalizedString("PUBLIC_ATOM_INFO_VOTE");
    }
    return std::nullopt;
}

void SimpleMsgView::setupUserLable(CGRect frame) {
    const std::string name = shownText(publishAtom_->getAtomAuthorName());
    const UIFont nameFont = UIFont::boldSystemFontOfSize(14);
    nameLable_ = QVUtils::insertLabel(frame, name, this);
    nameLable_->setFont(nameFont);
    nameLable_->setTextColor(kNameColor);
    const std::optional<std::string> mark = kindMark();
    if (!mark) {
        return;
    }
    // The mark stays whole: a long name gives up its end to it.
    const UIFont markFont = UIFont::systemFontOfSize(10);
    const double h = frame.size.height;
    const double markWidth = summaryTextWidth(*mark, markFont, h);
    const double nameWidth = summaryTextWidth(name, nameFont, h);
    const double w = frame.size.width;
    double markX = frame.origin.x + nameWidth + 2;
    // With 120 points, a name of 100 and a mark of 30 do not fit, so the name is cut to 90 and the
    // mark starts right after it. A name of 60 fits, keeps its width, and the mark follows after a
    // gap of 2.
    if (w < markWidth + nameWidth) {
        nameLable_->setFrame(CGRectMake(frame.origin.x, frame.origin.y, w - markWidth, h));
        markX = frame.origin.x + w - markWidth;
    } else {
        nameLable_->setFrame(CGRectMake(frame.origin.x, frame.origin.y, nameWidth, h));
    }
    markLable_ = QVUtils::insertLabel(CGRectMake(markX, frame.origin.y + 2, markWidth, h), *mark, this);
    markLable_->setFont(markFont);
    markLable_->setTextColor(kGreyColor);
}

std::shared_ptr<UILabel> SimpleMsgView::setupIconLine(CGRect frame, const char* icon, const std::string& text) {
    // The icon is 16 wide and the text starts 20 points in, leaving a gap of 4 between them.
    QVUtils::insertImgView(CGRectMake(frame.origin.x, frame.origin.y + 2, 16, 16), UIImage::imageNamed(icon), this);
    auto label = QVUtils::insertLabel(
        CGRectMake(frame.origin.x + 20, frame.origin.y, frame.size.width - 16, frame.size.height), text, this);
    label->setTextAlignment(NSTextAlignment::Left);
    label->setTextColor(kTextColor);
    label->setFont(UIFont::systemFontOfSize(14));
    return label;
}

std::shared_ptr<UILabel> SimpleMsgView::setupTextBlock(CGRect frame, const std::string& text) {
    auto label = QVUtils::insertLabel(frame, text, this);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(kTextColor);
    // Zero means no limit on the number of lines, so the text wraps and the height of the frame
    // decides how much is seen.
    label->setNumberOfLines(0);
    return label;
}

void SimpleMsgView::setupBlogAudioView(CGRect frame) {
    const std::shared_ptr<QVMediaFile> clip = publishAtom_->getSingleAudioAtom();
    audioView_ = QVUtils::insertView(frame, this);
    // Inside this method `frame` is the clip's area, so the view's own height needs `this->`. In
    // an area 200 wide with a side of 20, the button spans 80 to 100 and the length starts at 110.
    const double side = this->frame().size.height / 3;
    const double w = frame.size.width;
    const double h = frame.size.height;
    auto play = std::make_shared<UIButton>(CGRectMake(w / 2 - side, (h - side) / 2, side, side));
    play->setImage(UIImage::imageNamed("audio_play_btn_default"), UIControlStateNormal);
    // The button is just a picture here: with interaction off, a tap passes through it and can
    // select the row.
    play->setUserInteractionEnabled(false);
    audioView_->addSubview(play);
    const double room = summaryTextWidth("00'00\"", UIFont::systemFontOfSize(10), h);
    // A missing clip or duration is shown as a length of zero.
    const std::string length = QVUtils::changeSecondsToMinute(clip ? clip->duration.value_or(0) : 0);
    audioLable_ = QVUtils::insertLabel(CGRectMake(side / 2 + w / 2, 0, room + 6, h), length, audioView_.get());
    audioLable_->setFont(UIFont::systemFontOfSize(14));
    audioLable_->setTextColor(kNameColor);
    audioLable_->setTextAlignment(NSTextAlignment::Left);
}

}  // namespace quelto
