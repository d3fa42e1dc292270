#include "media/QVAudioCard.h"

#include <cmath>

#include "core/QVUtils.h"
#include "media/AudioManager.h"
#include "media/CircularProgressView.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

QVAudioCard::QVAudioCard(CGRect frame) : QVBaseCard(frame) {}

void QVAudioCard::setup() {
    const double width = frame().size.width;
    const double height = frame().size.height;
    auto line = std::make_shared<UIView>(CGRectMake(0, 0, width, 0.5));
    line->setBackgroundColor(UIColor::fromRGB(221, 221, 221));
    addSubview(line);

    containView_ = std::make_shared<UIView>(CGRectMake(6, 0, width - 12, height));
    addSubview(containView_);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { playAction(); }, containView_.get());
    const double cw = containView_->frame().size.width;
    const double ch = containView_->frame().size.height;

    const CGRect playFrame = CGRectMake(cw / 2 - 30, (ch - 24) / 2, 24, 24);
    playImageView_ = std::make_shared<UIImageView>(playFrame);
    playImageView_->setImage(UIImage::imageNamed("audio_play_btn_default"));
    containView_->addSubview(playImageView_);

    progressView_ = std::make_shared<CircularProgressView>(playFrame);
    progressView_->trackTintColor = UIColor::fromRGB(242, 242, 242);
    progressView_->progressTintColor = UIColor::fromRGB(241, 122, 93);
    progressView_->thicknessRatio = 0.1;
    progressView_->setUserInteractionEnabled(false);
    progressView_->setHidden(true);
    containView_->addSubview(progressView_);

    timeLabel_ = std::make_shared<UILabel>(CGRectMake(cw / 2 + 6, 0, 70, ch));
    timeLabel_->setFont(UIFont::systemFontOfSize(15));
    timeLabel_->setTextColor(UIColor::fromRGB(50, 50, 50));
    containView_->addSubview(timeLabel_);

    subscribeAudioNotifications();
}

void QVAudioCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    audioInPlayState_ = false;
    post_ = post;
    if (!containView_) {
        setup();
    }
    showDuration();
}

std::shared_ptr<QVMediaFile> QVAudioCard::clip() const { return post_ ? post_->getSingleAudioAtom() : nullptr; }

void QVAudioCard::showDuration() {
    const auto media = clip();
    updateTimeLable(media ? media->duration.value_or(0) : 0);
}

void QVAudioCard::updateTimeLable(std::int64_t milliseconds) {
    timeLabel_->setText(QVUtils::changeSecondsToMinute(milliseconds));
}

void QVAudioCard::playAction() {
    audioInPlayState_ = !audioInPlayState_;
    if (audioInPlayState_) {
        AudioManager::sharedInstance().playAudio(clip());
    } else {
        AudioManager::sharedInstance().stopAudio();
        stopImageAnimation();
    }
}

void QVAudioCard::startImageAnimation() {
    startFrames(*playImageView_, {UIImage::imageNamed("sound_icon01"), UIImage::imageNamed("sound_icon02"),
                                  UIImage::imageNamed("sound_icon03")});
}

void QVAudioCard::stopImageAnimation() { stopFrames(*playImageView_, UIImage::imageNamed("audio_play_btn_default")); }

void QVAudioCard::resetToInitialState() {
    audioInPlayState_ = false;
    stopImageAnimation();
    showDuration();
    progressView_->setHidden(true);
    playImageView_->setHidden(false);
}

bool QVAudioCard::checkNeedProcessNotification(const QVMediaFile& media) const {
    const auto own = clip();
    return own && AudioManager::sameClip(*own, media);
}

void QVAudioCard::amdDownloadStart(const QVMediaFile&) {
    progressView_->setHidden(false);
    playImageView_->setHidden(true);
}

void QVAudioCard::amdDownloadProgress(const QVMediaFile& media) { progressView_->setProgress(media.progress.value_or(0)); }

void QVAudioCard::amdDownloadStop(const QVMediaFile&) {
    progressView_->setHidden(true);
    playImageView_->setHidden(false);
}

void QVAudioCard::amdDownloadError(const QVMediaFile&) { resetToInitialState(); }

void QVAudioCard::amdPlayStop(const QVMediaFile&) { resetToInitialState(); }

void QVAudioCard::amdPlayError(const QVMediaFile&) { resetToInitialState(); }

void QVAudioCard::amdPlayStart(const QVMediaFile&) {
    progressView_->setHidden(true);
    startImageAnimation();
}

void QVAudioCard::amdPlayProgress(const QVMediaFile& media) {
    if (!audioInPlayState_) {
        audioInPlayState_ = true;
        startImageAnimation();
    }
    const std::int64_t duration = media.duration.value_or(0);
    const auto played = static_cast<float>(duration) * static_cast<float>(media.progress.value_or(0));
    updateTimeLable(duration - static_cast<std::int64_t>(std::floor(played)));
}

}  // namespace quelto
