/*
 * Measures a post's text and lays out the card from that one measurement, so that the row heights
 * and the card agree. The static height functions and update all go through measure and
 * cardHeight, and the broken lines are kept in the post's memo for the next caller. update makes
 * the views on first use, optionally sets the card's height, then places the container, the label
 * and the button in that order, since each frame builds on the one before. A tap on the button is
 * passed to the cell.
 */
#include "feed/QVTextCard.h"

#include "core/QVUtils.h"
#include "feed/QVCellCard.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/AttributedLabel.h"
#include "ui/NSStringDrawing.h"
#include "ui/TextLayoutMemo.h"
#include "ui/UIButton.h"

namespace quelto {

QVTextCard::Measure QVTextCard::measure(const std::string& text, double maxWidth, bool lineLimit,
                                        TextLayoutMemo& kept) {
    Measure result;
    if (text.empty()) {
        return result;
    }
    const UIFont font = textFont();
    // Both side margins come off here, so callers pass the card's full width, not the label's.
    const double width = maxWidth - 2 * kMargin;
    // Broken once without limits; the cut keeps the lines a label of three lines would show.
    const auto lines = NSStringDrawing::rememberedLines(
        text, font, CGSizeMake(width, CGFLOAT_MAX),
        NSStringDrawing::Layout{NSStringDrawingUsesLineFragmentOrigin,
                                NSLineBreakMode::ByWordWrapping, 0},
        kept);
    const CGSize whole = NSStringDrawing::sizeOfLines(*lines, width);
    const double limitHeight = (lineLimit ? kCutLines : kUnlimitedLines) * font.lineHeight();
    // Counts how many of the lines already broken fit the limit, without laying the text out
    // again. Without the line limit the line count is 0, meaning no cap, and only the height of
    // 2000 lines bounds the text.
    const std::size_t cut = NSStringDrawing::linesKeptWithin(
        *lines, CGSizeMake(width, limitHeight),
        NSStringDrawing::Layout{
            NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
            NSLineBreakMode::ByWordWrapping, lineLimit ? kCutLines : 0});
    result.wholeHeight = whole.height;
    result.wholeWidth = whole.width;
    result.cutHeight = NSStringDrawing::sizeOfFirstLines(*lines, cut, width).height;
    // The comparison is strict, so a text of exactly three lines isn't longer and gets no button.
    result.longer = whole.height > limitHeight;
    return result;
}

QVTextCard::Measure QVTextCard::measure(const QVPublishAtom& post, double maxWidth,
                                        bool lineLimit) {
    return post.text_content ? measure(*post.text_content, maxWidth, lineLimit, post.textLayouts())
                             : Measure{};
}

bool QVTextCard::textMoreThanThreeLine(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return measure(post, maxWidth, lineLimit).longer;
}

// For five lines of 18 pt the cut card is 54 + 12 + 20 = 86 high and the expanded one 90 + 12 + 20
// = 122. Two lines take 36 + 12 = 48, with no room for a button.
double QVTextCard::cardHeight(const Measure& text, bool expanded) {
    if (text.wholeHeight <= 0) {
        return 0;
    }
    if (expanded) {
        return text.wholeHeight + 2 * kMargin + kButtonHeight;
    }
    return text.cutHeight + 2 * kMargin + (text.longer ? kButtonHeight : 0);
}

double QVTextCard::getCardHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return cardHeight(measure(post, maxWidth, lineLimit), false);
}

double QVTextCard::getCardDetailHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit) {
    return cardHeight(measure(post, maxWidth, lineLimit), true);
}

double QVTextCard::getCardTextWidth(const QVPublishAtom& post, double maxWidth) {
    // The limit affects only the cut height and `longer`, so passing false doesn't change the
    // width.
    return measure(post, maxWidth, false).wholeWidth;
}

void QVTextCard::setupUI() {
    const CGSize size = frame().size;
    spLineView_ = QVUtils::insertSPLine(CGRectMake(0, 0, size.width, 0.5), kSeparatorColor, this);
    containView_ = QVUtils::insertView(
        CGRectMake(kMargin, kMargin, size.width - 2 * kMargin, size.height - 2 * kMargin), this);
    containView_->setBackgroundColor(UIColor::whiteColor());

    textLable_ = std::make_shared<AttributedLabel>(containView_->bounds());
    // The label has no line cap of its own; the cut to three lines comes from the frame height
    // that update gives it.
    textLable_->setNumberOfLines(0);
    textLable_->setTextColor(kTextColor);
    textLable_->setFont(textFont());
    textLable_->setEnabledTextCheckingTypes(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber);
    textLable_->setDelegate(this);
    textLable_->setLinkAttributes(QVUtils::getLableLinkAttributes());
    textLable_->setActiveLinkAttributes(QVUtils::getLableActiveLinkAttributes());
    containView_->addSubview(textLable_);
}

// Made only once the cell limits lines: without the limit no text is cut.
void QVTextCard::makeDetailButton() {
    detailButton_ = UIButton::buttonWithType(UIButtonType::System);
    detailButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    detailButton_->setTitleColor(UIColor::fromRGB(82, 110, 130), UIControlStateNormal);
    detailButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    detailButton_->setBackgroundColor(UIColor::clearColor());
    detailButton_->setTitle(NSLocalizedString("MAIN_VIEW_TAB_VIEW_ALL"), UIControlStateNormal);
    detailButton_->addTarget(this, &QVTextCard::shoWDetailAction, UIControlEventTouchUpInside);
    containView_->addSubview(detailButton_);
}

void QVTextCard::placeDetailButton(const char* titleKey) {
    if (!detailButton_) {
        return;
    }
    // Reads the frames of the label and the container, so both must be set before this is called.
    detailButton_->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    detailButton_->setFrame(CGRectMake(0, CGRectGetMaxY(textLable_->frame()),
                                       containView_->frame().size.width / 2, kButtonHeight));
}

void QVTextCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    // The views are made even when `post` is null, so the accessors work after any update; a null
    // post then leaves the content as it was.
    if (!containView_) {
        setupUI();
    }
    if (!post) {
        return;
    }
    if (limitLine() && !detailButton_) {
        makeDetailButton();
    }
    // The width must be the one the row height was computed with, or the text breaks differently
    // and the button no longer matches its room.
    const Measure text = measure(*post, frame().size.width, limitLine());
    // Expansion counts only under the line limit; without it the whole text is shown anyway and
    // there is nothing to collapse.
    const bool expanded = post->showAll == true && limitLine();
    if (fitsHeightToText_) {
        // In single precision, as the row heights are kept.
        setHeight(static_cast<float>(cardHeight(text, expanded)));
    }
    // Read again because setHeight may just have changed the frame.
    const CGSize size = frame().size;
    const double cw = size.width - 2 * kMargin;
    const double ch = size.height - 2 * kMargin;
    containView_->setFrame(CGRectMake(kMargin, kMargin, cw, ch));

    if (detailButton_) {
        detailButton_->setHidden(!text.longer);
    }
    if (expanded) {
        // In a card 122 high `ch` is 110, so the label gets 90 and the button fills the remaining
        // 20 below it.
        textLable_->setFrame(CGRectMake(0, 0, text.wholeWidth, ch - kButtonHeight));
        placeDetailButton("MAIN_VIEW_TAB_COLLAPPSE");
    } else if (text.longer) {
        textLable_->setFrame(CGRectMake(0, 0, cw, ch - kButtonHeight));
        placeDetailButton("MAIN_VIEW_TAB_VIEW_ALL");
    } else {
        // A reused card may have been narrowed to an expanded text's width.
        textLable_->setFrame(CGRectMake(0, 0, cw, ch));
    }
    // The text is set on each update, and a post without text sets an empty one, so a reused card
    // doesn't keep the previous post's words.
    TextAttributes attributes;
    attributes.font = textFont();
    textLable_->setAttributedText(NSAttributedString(post->text_content.value_or(""), attributes));
    // Inside an activity the strip above draws the line.
    spLineView_->setHidden(post->isActivityShow());
}

void QVTextCard::shoWDetailAction() {
    // The card changes no state itself: the cell handles the tap, and the card picks up `showAll`
    // at its next update. Without a cell the tap does nothing.
    if (const auto cell = parentCell()) {
        cell->shoWDetailAction();
    }
}

std::string QVTextCard::getCopyLableString() const {
    // Before the first update there is no label, and the result is an empty string.
    return textLable_ ? textLable_->text() : std::string();
}

}  // namespace quelto
