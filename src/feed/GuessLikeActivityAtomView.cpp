/*
 * Draws an activity's summary as a picture with a count over its foot, then title, start time and
 * address lines below. The views are laid out once at construction; setting a post stores it,
 * swaps the observation of its joined count and redraws. A later change of that count runs the
 * same redraw through a main queue reaction. The static height and the layout add up the same gaps
 * and line heights, so a change to one must be made in the other.
 */
#include "feed/GuessLikeActivityAtomView.h"

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kSummaryGap = 10;
constexpr double kSummaryShadeHeight = 60;
constexpr double kSummaryCountHeight = 24;

// Measures a sample word without limits on width or height, which gives the height of one
// unwrapped line.
double oneLineHeight(double fontSize) {
    return QVUtils::computeTextSize("sample", UIFont::systemFontOfSize(fontSize),
                                    CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX))
        .height;
}

double summaryPictureHeight(double width) {
    return width * 9 / 16;
}

// The icon as high as a line of `font`, standing on its descender, two spaces, then `text`.
NSAttributedString iconLine(const char* icon, const std::optional<std::string>& text,
                            const UIFont& font, const UIColor& color) {
    const double side = font.lineHeight();
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->image = QVUtils::resizeImage(UIImage::imageNamed(icon), CGSizeMake(side, side));
    // The descender is negative for ordinary fonts, so the icon's foot drops below the baseline to
    // line up with the text's.
    attachment->bounds = CGRectMake(0, font.descender(), side, side);
    TextAttributes style;
    style.font = font;
    style.foregroundColor = color;
    NSAttributedString line = NSAttributedString::attributedStringWithAttachment(attachment);
    line.appendAttributedString(NSAttributedString("  " + text.value_or(""), style));
    return line;
}

// Empty when the start time can't be read as a date; the date line then shows its icon without
// text.
std::optional<std::string> localStartTime(const QVPublishAtom& atom) {
    const std::optional<Date> start = IOS8601::dateFromISO8601(atom.start_time);
    return start ? std::optional(IOS8601::stringWithoutSecondFromDate(*start)) : std::nullopt;
}

}  // namespace

GuessLikeActivityAtomView::GuessLikeActivityAtomView(CGRect frame) : QVActivityTileView(frame) {
    setupUI();
}

GuessLikeActivityAtomView::~GuessLikeActivityAtomView() = default;

double GuessLikeActivityAtomView::computeAvitivtyAtomHeight(double containerWidth) {
    // A table 320 wide leaves 300 for the picture, which is then 168.75 high. The five gaps, 50 in
    // all, go above the picture, above each of the three text lines and below the address.
    return summaryPictureHeight(containerWidth - 2 * kSummaryGap) + 5 * kSummaryGap +
           oneLineHeight(15) + 2 * oneLineHeight(12);
}

void GuessLikeActivityAtomView::setupUI() {
    const double width = frame().size.width;
    const double picture = summaryPictureHeight(width);
    const double line15 = oneLineHeight(15);
    const double line12 = oneLineHeight(12);
    const UIColor grey = UIColor::colorWithRed(0.4, 0.4, 0.4, 1);
    setBackgroundColor(UIColor::whiteColor());

    imageView_ = QVUtils::insertImgView(
        CGRectMake(0, kSummaryGap, width, picture),
        UIImage::imageNamed(GlobalData::sharedInstance().defultActivityImage), this);
    // Placed in the picture's own coordinates, since the picture is the parent: the top gap isn't
    // added here, while the labels below the picture must count it.
    joinCountLableBGView_ = QVUtils::insertView(
        CGRectMake(0, picture - kSummaryShadeHeight, width, kSummaryShadeHeight), imageView_.get());
    joinCountLableBGView_->insertGradientLayer();
    countLable_ = QVUtils::insertLabel(
        CGRectMake(0, picture - kSummaryCountHeight, width - kSummaryGap, kSummaryCountHeight), "",
        imageView_.get());
    countLable_->setTextColor(UIColor::whiteColor());
    countLable_->setFont(UIFont::systemFontOfSize(14));
    countLable_->setTextAlignment(NSTextAlignment::Right);

    titleLable_ =
        QVUtils::insertLabel(CGRectMake(0, picture + 2 * kSummaryGap, width, line15), "", this);
    titleLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    titleLable_->setFont(UIFont::systemFontOfSize(15));
    // The offset holds three gaps (above the picture, above the title and above this line) plus
    // the picture and the title's height.
    dateLable_ = QVUtils::insertLabel(
        CGRectMake(0, picture + 3 * kSummaryGap + line15, width, line12), "", this);
    addressLable_ = QVUtils::insertLabel(
        CGRectMake(0, picture + 4 * kSummaryGap + line15 + line12, width, line12), "", this);
    // updateAtomView reads this font and colour back from the labels, so changing them here also
    // changes the icon lines.
    for (UILabel* label : {dateLable_.get(), addressLable_.get()}) {
        label->setTextColor(grey);
        label->setFont(UIFont::systemFontOfSize(12));
    }
}

void GuessLikeActivityAtomView::setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    atom_ = atom;
    // The old post's observation is replaced before the redraw, and the direct redraw shows the
    // new post without waiting for its count to change.
    observeJoinedCount();
    updateAtomView();
}

void GuessLikeActivityAtomView::observeJoinedCount() {
    // Goes up for each post set, null included, before the new reaction is made, so
    // mainQueueReaction, which is given this counter, meets a new number each time.
    ++observation_;
    // The old controller goes first, so a null post leaves nothing observed.
    kvoController_.reset();
    if (!atom_) {
        return;
    }
    kvoController_ = std::make_unique<KVOController>();
    kvoController_->observe<std::optional<std::int32_t>>(
        atom_->joined_count,
        [react = mainQueueReaction(*this, &GuessLikeActivityAtomView::observation_,
                                   &GuessLikeActivityAtomView::updateAtomView)](const auto&) {
            react();
        });
}

void GuessLikeActivityAtomView::updateAtomView() {
    // With no post, the last drawn content stays.
    if (!atom_) {
        return;
    }
    showTitleCountAndPicture(*titleLable_, *countLable_);
    const UIColor grey = dateLable_->textColor();
    dateLable_->setAttributedText(
        iconLine("home_time.png", localStartTime(*atom_), dateLable_->font(), grey));
    addressLable_->setAttributedText(
        iconLine("home_place.png", atom_->address, addressLable_->font(), grey));
}

}  // namespace quelto
