#include "media/QVCommentAudioElement.h"

#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "media/AudioManager.h"
#include "media/CircularProgressView.h"
#include "media/QVMediaFile.h"
#include "ui/CAGradientLayer.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

constexpr double kShortestWidth = 80;
constexpr double kLongestWidth = 120;
constexpr double kLongestSeconds = 30;

}  // namespace

QVCommentAudioElement::QVCommentAudioElement(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::clearColor());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { playAction(); }, this);
    subscribeAudioNotifications();
}

QVCommentAudioElement::~QVCommentAudioElement() {
    // A row that goes away takes its voice with it. Not while the app's world itself ends.
    if (AppContext::currentOrNull() != nullptr) {
        AudioManager::sharedInstance().stopAudio();
    }
}

double QVCommentAudioElement::computeWidth(double milliseconds) {
    const double seconds = milliseconds / 1000;
    if (seconds > kLongestSeconds) {
        return kLongestWidth;
    }
    return kShortestWidth + seconds * (kLongestWidth - kShortestWidth) / kLongestSeconds;
}

void QVCommentAudioElement::buildParts() {
    const double width = frame().size.width;
    const double height = frame().size.height;
    containView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    containView_->setBackgroundColor(UIColor::colorWithRed(0.78, 0.78, 0.80, 1));
    containView_->layer().cornerRadius = height / 2;
    containView_->layer().borderWidth = 0.5;
    containView_->layer().borderColor = UIColor::fromRGB(102, 102, 102);
    containView_->setClipsToBounds(true);
    auto gradient = CAGradientLayer::layer();
    gradient->bounds = bounds();
    gradient->colors = {UIColor::fromRGB(222, 222, 222), UIColor::whiteColor()};
    gradient->startPoint = CGPointMake(0, 0.5);
    gradient->endPoint = CGPointMake(1, 0.5);
    containView_->layer().insertSublayer(gradient, 0);
    addSubview(containView_);

    timeLabel_ = std::make_shared<UILabel>();
    timeLabel_->setFont(UIFont::systemFontOfSize(14));
    timeLabel_->setTextColor(UIColor::fromRGB(50, 50, 50));
    containView_->addSubview(timeLabel_);

    playImageView_ = std::make_shared<UIImageView>();
    playImageView_->setImage(UIImage::imageNamed("play_l_3"));
    containView_->addSubview(playImageView_);

    progressView_ = CircularProgressView::voiceBubbleRing();
    progressView_->setHidden(true);
    containView_->addSubview(progressView_);
}

void QVCommentAudioElement::setAudioMedia(const std::shared_ptr<QVMediaFile>& media,
                                          const std::shared_ptr<QVComment>& comment) {
    media_ = media;
    comment_ = comment;
    if (!containView_) {
        buildParts();
    }
    const double width = frame().size.width;
    const double height = frame().size.height;
    containView_->setFrame(CGRectMake(0, 0, width, height));
    timeLabel_->setFrame(CGRectMake(10, 0, width - 20, height));
    timeLabel_->setText(QVUtils::changeSecondsToMinute(media ? media->duration.value_or(0) : 0));
    const CGRect playFrame = CGRectMake(width - 20, (height - 14) / 2, 10, 14);
    playImageView_->setFrame(playFrame);
    progressView_->setFrame(playFrame);
}

void QVCommentAudioElement::playAction() {
    playImageView_->setHighlighted(!playImageView_->isHighlighted());
    if (playImageView_->isHighlighted()) {
        AudioManager::sharedInstance().playAudio(media_);
    } else {
        AudioManager::sharedInstance().stopAudio();
        stopImageAnimation();
    }
}

void QVCommentAudioElement::startImageAnimation() {
    startFrames(*playImageView_,
                {UIImage::imageNamed("play_l_1"), UIImage::imageNamed("play_l_2"), UIImage::imageNamed("play_l_3")});
}

void QVCommentAudioElement::stopImageAnimation() { stopFrames(*playImageView_, UIImage::imageNamed("play_l_3")); }

bool QVCommentAudioElement::checkNeedProcessNotification(const QVMediaFile& media) const {
    return media_ && AudioManager::sameClip(*media_, media);
}

void QVCommentAudioElement::amdDownloadStart(const QVMediaFile&) {
    progressView_->setHidden(false);
    playImageView_->setImage(nullptr);
}

void QVCommentAudioElement::amdDownloadProgress(const QVMediaFile& media) {
    progressView_->setProgress(media.progress.value_or(0));
}

void QVCommentAudioElement::amdDownloadStop(const QVMediaFile&) {
    progressView_->setHidden(true);
    playImageView_->setImage(UIImage::imageNamed("play_l_3"));
}

void QVCommentAudioElement::amdDownloadError(const QVMediaFile&) {
    progressView_->setHidden(true);
    playImageView_->setHighlighted(false);
    playImageView_->setImage(UIImage::imageNamed("play_l_3"));
}

void QVCommentAudioElement::amdPlayStart(const QVMediaFile&) { startImageAnimation(); }

void QVCommentAudioElement::amdPlayStop(const QVMediaFile&) {
    playImageView_->setHighlighted(false);
    progressView_->setHidden(true);
    stopImageAnimation();
}

void QVCommentAudioElement::amdPlayError(const QVMediaFile& media) { amdPlayStop(media); }

void QVCommentAudioElement::amdPlayProgress(const QVMediaFile&) {
    if (!playImageView_->isHighlighted()) {
        playImageView_->setHighlighted(true);
        startImageAnimation();
    }
}

}  // namespace quelto
