#pragma once
// The card of a picture message: the picture in a bubble of its own proportions (120 pt high
// when upright or square, 160 pt wide when wide, never under 36 pt high), under the bubble's
// outline. A tap on the picture hands the message to the image click handle. Main thread
// only, except the height.

#include <functional>
#include <memory>

#include "chat/QVBaseChatCard.h"

namespace quelto {

class QVChatImageView;

class QVImageChatCard : public QVBaseChatCard {
public:
    explicit QVImageChatCard(CGRect frame = CGRectZero);

    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

    QVChatImageView* imageView() const { return imageView_.get(); }

    void setImageClickHandle(MessageHandle handle) { imageClickHandle_ = std::move(handle); }
    void browserImage(const std::shared_ptr<QVMessage>& message);

protected:
    void updateMessageView() override;

private:
    std::shared_ptr<QVChatImageView> imageView_;
    MessageHandle imageClickHandle_;
};

}  // namespace quelto
