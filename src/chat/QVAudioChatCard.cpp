/*
 * Fills the base card's bubble with a voice view whose width comes from the clip's duration. The
 * base places the bubble, and this code then adds fill and outline and hands over the clip with
 * its message.
 */
#include "chat/QVAudioChatCard.h"

#include "chat/QVChatAudioView.h"
#include "chat/QVMessage.h"
#include "media/QVMediaFile.h"

namespace quelto {

namespace {

constexpr double kVoiceChatCardHeight = 48;
constexpr UIColor kVoiceChatBubbleBackground = UIColor::fromRGB(242, 242, 242);

}  // namespace

QVAudioChatCard::QVAudioChatCard(CGRect frame) : QVBaseChatCard(frame) {}

double QVAudioChatCard::getCardHeight(const QVMessage& message, std::int32_t conversationType, double /*maxWidth*/) {
    return kVoiceChatCardHeight + nicknameOffset(message, conversationType);
}

void QVAudioChatCard::updateMessageView() {
    const std::shared_ptr<QVMediaFile> voice = message()->getAudio();
    // A message without a clip or a duration is measured as 0 seconds, so it still gets a bubble.
    const double width = QVChatAudioView::computeWidth(voice ? static_cast<double>(voice->duration.value_or(0)) : 0);
    if (!audioView_) {
        audioView_ = std::make_shared<QVChatAudioView>();
    }
    UIView& bubble = placeFilledBubble(audioView_, width);
    bubble.setBackgroundColor(kVoiceChatBubbleBackground);
    setupBubbleView(bubble);
    setupBubbleLine(bubble);
    // Fill and outline were inserted after the voice view; this keeps it above both.
    bubble.bringSubviewToFront(audioView_.get());
    audioView_->setAudioMedia(voice, message());
}

}  // namespace quelto
