#pragma once
// The voice card of a post: a play picture (a frame animation while playing), a download ring
// and the clip's length, or while playing the time left (QVVoicePlayView). A tap starts or
// stops the clip through the voice engine. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseCard.h"

namespace quelto {

class CircularProgressView;
class QVVoicePlayView;
class UIImageView;
class UILabel;

class QVAudioCard : public QVBaseCard {
public:
    explicit QVAudioCard(CGRect frame = CGRectZero);

    static double getCardHeight() { return 45; }
    void update(const std::shared_ptr<QVPublishAtom>& post) override;

    bool audioInPlayState() const;
    UIImageView* playImageView() const;
    UILabel* timeLabel() const;
    CircularProgressView* progressView() const;

    void playAction();

private:
    void setup();

    std::shared_ptr<QVVoicePlayView> voice_;
};

}  // namespace quelto
