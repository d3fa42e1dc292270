/*
 * Sizes and fills a chat card from the width and height recorded for its picture. getCardHeight
 * needs only the message, while updateMessageView works back from the bubble's height to its
 * width, so the picture keeps its proportions. The image view is made for the first picture with
 * valid sizes and reused after that; a tap on it returns through browserImage.
 */
#include "chat/QVImageChatCard.h"

#include <algorithm>

#include "chat/QVChatImageView.h"
#include "chat/QVMessage.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"

namespace quelto {

namespace {

constexpr float kUprightPictureCardHeight = 132;
constexpr float kWidePictureBubbleWidth = 160;
constexpr double kMinPictureCardHeight = 48;

}  // namespace

QVImageChatCard::QVImageChatCard(CGRect frame) : QVBaseChatCard(frame) {}

double QVImageChatCard::getCardHeight(const QVMessage& message, std::int32_t conversationType, double /*maxWidth*/) {
    const std::shared_ptr<QVMediaFile> picture = message.getImage();
    const float width = picture ? static_cast<float>(picture->image_width.value_or(0)) : 0;
    const float height = picture ? static_cast<float>(picture->image_height.value_or(0)) : 0;
    // A 320 by 200 picture gives 200 * 160 / 320 + 12 = 112; one of 800 by 100 gives 32, which the
    // next line raises to 48. Missing sizes read as 0 and take the upright branch, so they never
    // reach the division.
    const float card = width <= height ? kUprightPictureCardHeight : height * kWidePictureBubbleWidth / width + 12;
    return std::max(static_cast<double>(card), kMinPictureCardHeight) + nicknameOffset(message, conversationType);
}

void QVImageChatCard::browserImage(const std::shared_ptr<QVMessage>& message) {
    if (imageClickHandle_ && message) {
        imageClickHandle_(message);
    }
}

void QVImageChatCard::updateMessageView() {
    const std::shared_ptr<QVMediaFile> picture = message()->getImage();
    const std::int32_t pictureWidth = picture ? picture->image_width.value_or(0) : 0;
    const std::int32_t pictureHeight = picture ? picture->image_height.value_or(0) : 0;
    // The width below divides by the picture's height. Hiding the content view keeps a card that
    // already has one from showing it for this message.
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        debugLog("Invalid media file in Message: ", message()->msg_id.value_or(""));
        if (msgContentView()) {
            msgContentView()->setHidden(true);
        }
        return;
    }
    // A very wide picture (its sizes come from outside) stays between the avatar columns.
    const double room = std::max(0.0, frame().size.width - 2 * kAvatarColumnWidth);
    // A 300 by 400 picture in a bubble 120 high becomes 90 wide.
    const double width = std::min(bubbleHeight() * pictureWidth / pictureHeight, room);
    if (!imageView_) {
        imageView_ = std::make_shared<QVChatImageView>();
        // Going through browserImage reads the handle at the tap, so one set after the view was
        // made still works.
        imageView_->setImageClickHandle([this](const std::shared_ptr<QVMessage>& tapped) { browserImage(tapped); });
        // Read out as the chat list names a picture message.
        imageView_->setAccessibilityLabel(NSLocalizedString("CHAT_TYPE_IMAGE"));
    }
    UIView& bubble = placeFilledBubble(imageView_, width);
    fitIntoBubbleBody(*imageView_);
    imageView_->setImageFile(picture, message());
    setupBubbleLine(bubble);
    bubble.bringSubviewToFront(msgImageViewInBGContentView());
}

}  // namespace quelto
