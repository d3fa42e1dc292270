/*
 * Turns a message into a SharedItem through the reader given at construction, then stacks a title,
 * a content row and an app tag. getCardHeight adds up the pieces before a card exists, and
 * updateMessageView lays them out again inside the card's own frame. Both take the title's height
 * from getTitleHeight, so measured and drawn heights agree only while the card is as wide as the
 * maxWidth it was measured with.
 */
#include "chat/QVShareChatCard.h"

#include <algorithm>
#include <cfloat>

#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kShareTitleInset = 126;
constexpr double kShareTitleMargin = 15;
constexpr double kSharePictureSide = 60;
// The picture's 60 pt and a gap of 3.
constexpr double kShareTextX = 63;
constexpr double kShareBelowTag = 10;
constexpr UIColor kShareTextGrey = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kSharePageGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kShareTagBackground = UIColor::fromRGB(212, 209, 208);

// The name is read at each call, so a changed logo shows at a card's next update.
std::shared_ptr<UIImage> shareSquareLogo() { return UIImage::imageNamed(GlobalData::sharedInstance().squreIconImage); }

}  // namespace

// The reader is called unchecked at each update, so a subclass must pass a real function.
QVShareChatCard::QVShareChatCard(CGRect frame, ItemReader readItem) : QVBaseChatCard(frame), readItem_(readItem) {}

double QVShareChatCard::getTitleHeight(const std::optional<std::string>& title, double maxWidth) {
    const UIFont font = UIFont::boldSystemFontOfSize(14);
    const CGSize box = CGSizeMake(std::max(0.0, maxWidth - kShareTitleInset), CGFLOAT_MAX);
    // The height of a single space stands for one line. With a line of 17, a text of 51 makes 3
    // lines and is cut to 34, giving 44 with the 10 added; a text of exactly 34 passes unchanged.
    // The test on `line` keeps a zero height out of the division.
    const double line = QVUtils::computeTextSize(" ", font, box).height;
    const double text = QVUtils::computeTextSize(title.value_or(""), font, box).height;
    return (line > 0 && text / line > 2 ? 2 * line : text) + 10;
}

double QVShareChatCard::getCardHeight(ItemReader readItem, const QVMessage& message, std::int32_t conversationType,
                                      double maxWidth) {
    // A 44 pt title gives 44 + 80 + 30 + 10 = 164, before any name line. A piece added to the
    // layout below must be added here too, or it has no room.
    return getTitleHeight(readItem(message).title, maxWidth) + kContentHeight + kShareFromHeight +
           nicknameOffset(message, conversationType) + kShareBelowTag;
}

void QVShareChatCard::updateMessageView() {
    const SharedItem item = readItem_(*message());
    const CGSize card = frame().size;
    const double top = bubbleTop();
    const double titleHeight = getTitleHeight(item.title, card.width);
    const double areaWidth = card.width - 2 * kAvatarColumnWidth;
    UIView& area = placeMessageContentView(CGRectMake(kAvatarColumnWidth, top, areaWidth, card.height - top));
    area.setBackgroundColor(kSharePageGrey);
    // A copy of the list, which also holds the views, so that removing them cannot disturb the
    // loop.
    const std::vector<std::shared_ptr<UIView>> old = area.subviews();
    for (const auto& view : old) {
        view->removeFromSuperview();
    }
    // The bubble ends under the content row. The tag goes into the area itself, so it sits on the
    // page grey and not on the bubble.
    auto bubble = QVUtils::insertView(CGRectMake(0, 0, areaWidth, titleHeight + kContentHeight), &area);
    setupBubbleView(*bubble);
    setupBubbleLine(*bubble);
    setupTitleView(*bubble, CGRectMake(0, 0, areaWidth, titleHeight), item);
    setupContentView(*bubble, CGRectMake(0, titleHeight, areaWidth, kContentHeight), item);
    setupMessageFromView(area, CGRectMake(0, titleHeight + kContentHeight, areaWidth, kShareFromHeight));
}

void QVShareChatCard::setupTitleView(UIView& parent, CGRect frame, const SharedItem& item) {
    auto title = QVUtils::insertLabel(
        CGRectMake(kShareTitleMargin, frame.origin.y, frame.size.width - 2 * kShareTitleMargin, frame.size.height),
        item.title.value_or(""), &parent);
    title->setFont(UIFont::boldSystemFontOfSize(15));
    title->setTextColor(kShareTextGrey);
    title->setNumberOfLines(0);
}

void QVShareChatCard::setupContentView(UIView& parent, CGRect frame, const SharedItem& item) {
    const double width = frame.size.width - 2 * kShareTitleMargin;
    auto content = QVUtils::insertView(CGRectMake(kShareTitleMargin, frame.origin.y, width, frame.size.height), &parent);
    // The logo goes in first and stays when the item has no picture address or one that is not a
    // web address.
    auto picture = QVUtils::insertImgView(CGRectMake(0, 10, kSharePictureSide, kSharePictureSide), shareSquareLogo(), content.get());
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->layer().borderWidth = 0.5;
    picture->layer().borderColor = item.pictureBorder;
    if (item.pictureURL && QVUtils::isWebAddress(*item.pictureURL)) {
        picture->setImageFromURL(item.pictureURL, shareSquareLogo());
    }
    const double textWidth = width - kShareTextX;
    if (item.content) {
        // With a clip, the text gets the upper half of the picture's height (10 to 40) and the
        // clip's row the lower (40 to 70). Without one, the text has all 60. A clip with no text
        // starts at 35 instead.
        const double height = item.voiceMilliseconds ? 30 : kSharePictureSide;
        auto text = QVUtils::insertLabel(CGRectMake(kShareTextX, 10, textWidth, height), *item.content, content.get());
        text->setFont(UIFont::systemFontOfSize(15));
        text->setTextColor(kShareTextGrey);
        text->setNumberOfLines(0);
    }
    if (item.voiceMilliseconds) {
        insertAudioView(CGRectMake(kShareTextX, item.content ? 40 : 35, textWidth, 30), *content, *item.voiceMilliseconds);
    }
}

void QVShareChatCard::insertAudioView(CGRect frame, UIView& parent, std::int64_t milliseconds) {
    auto row = QVUtils::insertView(frame, &parent);
    QVUtils::insertImgView(CGRectMake(0, 3, 20, 20), UIImage::imageNamed("audio_play_btn_default"), row.get());
    auto length = QVUtils::insertLabel(CGRectMake(23, 0, frame.size.width - 23, frame.size.height),
                                       QVUtils::changeSecondsToMinute(milliseconds), row.get());
    length->setFont(UIFont::systemFontOfSize(14));
    length->setTextColor(kShareTextGrey);
}

void QVShareChatCard::setupMessageFromView(UIView& parent, CGRect frame) {
    const std::string appName = NSLocalizedString("GLOBAL_APP_NAME");
    const UIFont font = UIFont::systemFontOfSize(10);
    // Measured without bounds, so the name stays on one line, and with the font its label gets
    // below; a different font there would cut the name or leave a gap.
    const double nameWidth = QVUtils::computeTextSize(appName, font, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).width;
    // The 28 added to the name is 4 before the logo, 16 of logo, 4 between and 4 after: a name 50
    // wide makes a tag of 78, with the name from 24 to 74.
    auto tag = QVUtils::insertView(CGRectMake(isIncoming() ? 3 : 0, frame.origin.y + 3, nameWidth + 16 + 12, 24),
                                   &parent);
    tag->setBackgroundColor(kShareTagBackground);
    tag->layer().cornerRadius = 3;
    tag->setClipsToBounds(true);
    QVUtils::insertImgView(CGRectMake(4, 4, 16, 16), shareSquareLogo(), tag.get());
    auto name = QVUtils::insertLabel(CGRectMake(24, 0, nameWidth, 24), appName, tag.get());
    name->setFont(font);
    name->setTextColor(UIColor::whiteColor());
}

}  // namespace quelto
