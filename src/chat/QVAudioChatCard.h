#pragma once
// The card of a voice message: a grey bubble as wide as the clip is long, holding the voice
// view (QVChatAudioView). Always 36 pt high in a 48 pt row (64 with a name line). Main thread
// only, except the height.

#include <memory>

#include "chat/QVBaseChatCard.h"

namespace quelto {

class QVChatAudioView;

class QVAudioChatCard : public QVBaseChatCard {
public:
    explicit QVAudioChatCard(CGRect frame = CGRectZero);

    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

    QVChatAudioView* audioView() const { return audioView_.get(); }

protected:
    void updateMessageView() override;

private:
    std::shared_ptr<QVChatAudioView> audioView_;
};

}  // namespace quelto
