#include "chat/QVChatAudioView.h"

#include <algorithm>

#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioManager.h"
#include "media/CircularProgressView.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "services/AVAudioSession.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kShortestVoiceBubble = 60;
constexpr double kLongestVoiceBubble = 140;
constexpr double kLongestVoiceBubbleMilliseconds = 40000;
constexpr double kVoiceIconWidth = 10;
constexpr double kVoiceIconHeight = 14;

std::shared_ptr<UIImage> voicePlayFrame(int frame, bool incoming) {
    return UIImage::imageNamed("play_l_" + std::to_string(frame) + (incoming ? "" : "_flip"));
}

}  // namespace

QVChatAudioView::QVChatAudioView(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::clearColor());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { playAction(); }, this);
    subscribeAudioNotifications();
}

QVChatAudioView::~QVChatAudioView() {
    endEarpieceMonitoring();
    // Leaving the chat stops its voice; not while the app's world itself ends.
    if (AppContext::currentOrNull() != nullptr) {
        AudioManager::sharedInstance().stopAudio();
    }
}

double QVChatAudioView::computeWidth(double milliseconds) {
    if (milliseconds > kLongestVoiceBubbleMilliseconds) {
        return kLongestVoiceBubble;
    }
    return kShortestVoiceBubble + (kLongestVoiceBubble - kShortestVoiceBubble) * std::max(0.0, milliseconds) / kLongestVoiceBubbleMilliseconds;
}

bool QVChatAudioView::isIncoming() const { return message_ && message_->incoming.value_or(false); }

bool QVChatAudioView::isPlaying() const { return playImageView_ && playImageView_->isHighlighted(); }

void QVChatAudioView::buildParts() {
    containView_ = std::make_shared<UIView>();
    containView_->setBackgroundColor(UIColor::clearColor());
    containView_->setUserInteractionEnabled(false);
    addSubview(containView_);
    timeLable_ = std::make_shared<UILabel>();
    timeLable_->setFont(UIFont::systemFontOfSize(14));
    timeLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    containView_->addSubview(timeLable_);
    playImageView_ = std::make_shared<UIImageView>();
    containView_->addSubview(playImageView_);
    progressView_ = CircularProgressView::voiceBubbleRing();
    containView_->addSubview(progressView_);
}

void QVChatAudioView::setAudioMedia(const std::shared_ptr<QVMediaFile>& media,
                                    const std::shared_ptr<QVMessage>& message) {
    media_ = media;
    message_ = message;
    if (!containView_) {
        buildParts();
    }
    const double w = frame().size.width;
    const double h = frame().size.height;
    const bool incoming = isIncoming();
    containView_->setFrame(CGRectMake(0, 0, w, h));
    timeLable_->setFrame(CGRectMake(incoming ? 18 : 10, 0, std::max(0.0, w - 28), h));
    timeLable_->setTextAlignment(incoming ? NSTextAlignment::Left : NSTextAlignment::Right);
    timeLable_->setText(QVUtils::changeSecondsToMinute(media ? media->duration.value_or(0) : 0));
    const CGRect icon =
        CGRectMake(incoming ? w - 20 : 10, (h - kVoiceIconHeight) / 2, kVoiceIconWidth, kVoiceIconHeight);
    playImageView_->setFrame(icon);
    playImageView_->setImage(voicePlayFrame(3, incoming));
    progressView_->setFrame(icon);
    progressView_->setHidden(true);
}

void QVChatAudioView::playAction() {
    if (!media_) {
        return;
    }
    const bool playing = !isPlaying();
    playImageView_->setHighlighted(playing);
    if (playing) {
        AVAudioSession& session = AVAudioSession::sharedInstance();
        session.setCategory(AVAudioSession::Category::Playback);
        session.overrideOutputAudioPort(AVAudioSession::PortOverride::Speaker);
        session.setActive(true);
        AudioManager::sharedInstance().playAudio(media_);
    } else {
        AudioManager::sharedInstance().stopAudio();
        stopImageAnimation();
    }
}

void QVChatAudioView::startImageAnimation() {
    const bool incoming = isIncoming();
    startFrames(*playImageView_, {voicePlayFrame(1, incoming), voicePlayFrame(2, incoming), voicePlayFrame(3, incoming)});
}

void QVChatAudioView::stopImageAnimation() { stopFrames(*playImageView_, voicePlayFrame(3, isIncoming())); }

void QVChatAudioView::showStill() { playImageView_->setImage(voicePlayFrame(3, isIncoming())); }

bool QVChatAudioView::checkNeedProcessNotification(const QVMediaFile& media) const {
    return media_ && AudioManager::sameClip(*media_, media);
}

void QVChatAudioView::amdDownloadStart(const QVMediaFile&) {
    progressView_->setHidden(false);
    playImageView_->setImage(nullptr);
}

void QVChatAudioView::amdDownloadProgress(const QVMediaFile& media) {
    progressView_->setProgress(media.progress.value_or(0));
}

void QVChatAudioView::amdDownloadStop(const QVMediaFile&) {
    progressView_->setHidden(true);
    showStill();
}

void QVChatAudioView::amdDownloadError(const QVMediaFile&) {
    progressView_->setHidden(true);
    playImageView_->setHighlighted(false);
    showStill();
}

void QVChatAudioView::amdPlayStart(const QVMediaFile&) {
    beginEarpieceMonitoring();
    startImageAnimation();
}

void QVChatAudioView::amdPlayProgress(const QVMediaFile&) {
    if (!isPlaying()) {
        playImageView_->setHighlighted(true);
        startImageAnimation();
    }
}

void QVChatAudioView::amdPlayStop(const QVMediaFile&) {
    endEarpieceMonitoring();
    playImageView_->setHighlighted(false);
    progressView_->setHidden(true);
    stopImageAnimation();
}

void QVChatAudioView::amdPlayError(const QVMediaFile&) {
    // The sensor is no use once nothing plays.
    endEarpieceMonitoring();
    playImageView_->setHighlighted(false);
    progressView_->setHidden(true);
    stopImageAnimation();
}

// --- The earpiece ---

void QVChatAudioView::beginEarpieceMonitoring() {
    NotificationCenter::defaultCenter().post(kAudioStartMessage);
    UIDevice::currentDevice().setProximityMonitoringEnabled(true);
    // The device's broadcast comes on the main thread, where the sensor's state is set.
    proximityObservation_ = NotificationCenter::defaultCenter().addObserver(
        UIDevice::kProximityStateDidChangeNotification, [this](const Notification&) { proximityChanged(); });
}

void QVChatAudioView::endEarpieceMonitoring() {
    if (!proximityObservation_.isActive()) {
        return;
    }
    proximityObservation_.reset();
    if (AppContext::currentOrNull() != nullptr) {
        UIDevice::currentDevice().setProximityMonitoringEnabled(false);
    }
}

void QVChatAudioView::proximityChanged() {
    if (GlobalData::sharedInstance().user()->earpiece.value_or(false)) {
        return;
    }
    AVAudioSession& session = AVAudioSession::sharedInstance();
    if (UIDevice::currentDevice().proximityState()) {
        debugLog("Device is close to user");
        NotificationCenter::defaultCenter().post(kDeviceCloseToUserMessage);
        session.setCategory(AVAudioSession::Category::PlayAndRecord);
        session.overrideOutputAudioPort(AVAudioSession::PortOverride::None);
    } else {
        debugLog("Device is not close to user");
        NotificationCenter::defaultCenter().post(kDeviceNotCloseToUserMessage);
        session.setCategory(AVAudioSession::Category::Playback);
        session.overrideOutputAudioPort(AVAudioSession::PortOverride::Speaker);
    }
}

}  // namespace quelto
