/*
 * Keeps a clip's picture, length label and download ring in step with the shared audio engine. A
 * tap flips the playing mark and calls the engine; the download and play notifications that follow
 * move the ring, the frames and the label. The mark has no field of its own: it is the highlighted
 * state of the picture, which isPlaying() reads back. Stops and errors in playing go through
 * playingEnded(), so the view is at rest before the owner hears of it.
 */
#include "media/QVVoicePlayView.h"

#include <cmath>
#include <cstdint>

#include "core/QVUtils.h"
#include "media/AudioManager.h"
#include "media/CircularProgressView.h"
#include "media/QVMediaFile.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

// The ring must not be null, since it is used here and in the notification handlers without a
// check.
QVVoicePlayView::QVVoicePlayView(double fontSize, std::shared_ptr<CircularProgressView> ring)
    : progressView_(std::move(ring)) {
    setBackgroundColor(UIColor::clearColor());
    timeLabel_ = std::make_shared<UILabel>();
    timeLabel_->setFont(UIFont::systemFontOfSize(fontSize));
    timeLabel_->setTextColor(UIColor::fromRGB(50, 50, 50));
    addSubview(timeLabel_);
    playImageView_ = std::make_shared<UIImageView>();
    addSubview(playImageView_);
    progressView_->setHidden(true);
    addSubview(progressView_);
    // The handlers use the label, the picture and the ring directly, so subscribing comes after
    // all three exist.
    subscribeAudioNotifications();
}

void QVVoicePlayView::setClip(std::shared_ptr<QVMediaFile> clip) {
    clip_ = std::move(clip);
    showLength();
}

void QVVoicePlayView::setPictures(std::shared_ptr<UIImage> rest, std::vector<std::shared_ptr<UIImage>> frames) {
    restPicture_ = std::move(rest);
    playingFrames_ = std::move(frames);
    playImageView_->setImage(restPicture_);
    showDownloading(false);
}

void QVVoicePlayView::placeParts(CGRect timeFrame, CGRect iconFrame) {
    timeLabel_->setFrame(timeFrame);
    playImageView_->setFrame(iconFrame);
    progressView_->setFrame(iconFrame);
}

bool QVVoicePlayView::isPlaying() const { return playImageView_->isHighlighted(); }

void QVVoicePlayView::clearPlayingMark() { playImageView_->setHighlighted(false); }

void QVVoicePlayView::playAction() {
    const bool playing = !isPlaying();
    // The mark is set before the engine is called, so willPlayHandle_ already finds isPlaying()
    // true, though no sound has been asked for yet.
    playImageView_->setHighlighted(playing);
    if (playing) {
        if (willPlayHandle_) {
            willPlayHandle_();
        }
        AudioManager::sharedInstance().playAudio(clip_);
    } else {
        AudioManager::sharedInstance().stopAudio();
        stopFrames(*playImageView_, restPicture_);
    }
}

void QVVoicePlayView::showLength() {
    // Without a clip, or with a clip of unknown duration, the label shows the text for 0 seconds.
    timeLabel_->setText(QVUtils::changeSecondsToMinute(clip_ ? clip_->duration.value_or(0) : 0));
}

void QVVoicePlayView::showDownloading(bool downloading) {
    progressView_->setHidden(!downloading);
    playImageView_->setHidden(downloading);
}

void QVVoicePlayView::showAtRest() {
    playImageView_->setHighlighted(false);
    showDownloading(false);
    stopFrames(*playImageView_, restPicture_);
    showLength();
}

void QVVoicePlayView::playingEnded() {
    // Rest comes first, so a handle that asks isPlaying() gets false.
    showAtRest();
    if (playingHandle_) {
        playingHandle_(false);
    }
}

bool QVVoicePlayView::checkNeedProcessNotification(const QVMediaFile& media) const {
    return clip_ && AudioManager::sameClip(*clip_, media);
}

void QVVoicePlayView::amdDownloadStart(const QVMediaFile&) { showDownloading(true); }

void QVVoicePlayView::amdDownloadProgress(const QVMediaFile& media) {
    progressView_->setProgress(media.progress.value_or(0));
}

void QVVoicePlayView::amdDownloadStop(const QVMediaFile&) { showDownloading(false); }

// A failed download puts the view at rest without calling playingHandle_, which reports only the
// start and end of playing.
void QVVoicePlayView::amdDownloadError(const QVMediaFile&) { showAtRest(); }

void QVVoicePlayView::amdPlayStart(const QVMediaFile&) {
    progressView_->setHidden(true);
    startFrames(*playImageView_, playingFrames_);
    if (playingHandle_) {
        playingHandle_(true);
    }
}

void QVVoicePlayView::amdPlayProgress(const QVMediaFile& media) {
    // A view that was given a clip already playing has missed the start; the next progress report
    // gives it the mark and the frames.
    if (!isPlaying()) {
        playImageView_->setHighlighted(true);
        startFrames(*playImageView_, playingFrames_);
    }
    if (countsDown_) {
        const std::int64_t duration = media.duration.value_or(0);
        // The seconds played are rounded down, so the time left is rounded up: 10 seconds at
        // progress 0.25 is 2.5 played, taken as 2, and the label shows 8. At progress 1 it reaches
        // 0.
        const auto played = static_cast<float>(duration) * static_cast<float>(media.progress.value_or(0));
        timeLabel_->setText(QVUtils::changeSecondsToMinute(duration - static_cast<std::int64_t>(std::floor(played))));
    }
}

void QVVoicePlayView::amdPlayStop(const QVMediaFile&) { playingEnded(); }

void QVVoicePlayView::amdPlayError(const QVMediaFile&) { playingEnded(); }

}  // namespace quelto
