/*
 * Builds a voice card around one QVVoicePlayView and forwards taps and queries to it. The parts
 * are created by the first update(), not by the constructor, and later updates only swap the clip.
 * Until then the accessors give null, playAction() does nothing and the card reports that it is
 * not playing.
 */
#include "media/QVAudioCard.h"

#include "core/QVUtils.h"
#include "media/CircularProgressView.h"
#include "media/QVVoicePlayView.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

std::shared_ptr<CircularProgressView> audioCardRing() {
    auto ring = std::make_shared<CircularProgressView>();
    ring->trackTintColor = UIColor::fromRGB(242, 242, 242);
    ring->progressTintColor = UIColor::fromRGB(241, 122, 93);
    ring->thicknessRatio = 0.1;
    ring->setUserInteractionEnabled(false);
    return ring;
}

}  // namespace

QVAudioCard::QVAudioCard(CGRect frame) : QVBaseCard(frame) {}

void QVAudioCard::setup() {
    // Sizes are read once, from the frame the card has at its first update.
    const double width = frame().size.width;
    const double height = frame().size.height;
    auto line = std::make_shared<UIView>(CGRectMake(0, 0, width, 0.5));
    line->setBackgroundColor(UIColor::fromRGB(221, 221, 221));
    addSubview(line);

    voice_ = std::make_shared<QVVoicePlayView>(15, audioCardRing());
    voice_->setFrame(CGRectMake(6, 0, width - 12, height));
    voice_->setCountsDown(true);
    voice_->setPictures(UIImage::imageNamed("audio_play_btn_default"),
                        {UIImage::imageNamed("sound_icon01"), UIImage::imageNamed("sound_icon02"),
                         UIImage::imageNamed("sound_icon03")});
    const double cw = voice_->frame().size.width;
    const double ch = voice_->frame().size.height;
    // The two parts sit 6 points either side of the centre. In a 375-wide card the play view is
    // 363 wide, so the 24-point square spans 151.5 to 175.5 and the other part starts at 187.5.
    voice_->placeParts(CGRectMake(cw / 2 + 6, 0, 70, ch), CGRectMake(cw / 2 - 30, (ch - 24) / 2, 24, 24));
    containView_ = voice_;
    addSubview(containView_);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { playAction(); }, containView_.get());
}

void QVAudioCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    if (!voice_) {
        setup();
    }
    // Cleared before the new clip goes in, so a reused card does not carry over the previous
    // post's mark. A null post sets a null clip.
    voice_->clearPlayingMark();
    voice_->setClip(post ? post->getSingleAudioAtom() : nullptr);
}

bool QVAudioCard::audioInPlayState() const { return voice_ && voice_->isPlaying(); }

UIImageView* QVAudioCard::playImageView() const { return voice_ ? voice_->playImageView() : nullptr; }

UILabel* QVAudioCard::timeLabel() const { return voice_ ? voice_->timeLabel() : nullptr; }

CircularProgressView* QVAudioCard::progressView() const { return voice_ ? voice_->progressView() : nullptr; }

void QVAudioCard::playAction() {
    if (voice_) {
        voice_->playAction();
    }
}

}  // namespace quelto
