/*
 * Shows one voice message and moves its sound between the loudspeaker and the earpiece.
 * setAudioMedia binds a clip and places the parts of the inner play view. A tap goes to
 * playAction, and the play view reports back through the two handles given in the constructor: one
 * prepares the audio session, the other starts or ends the proximity watch. proximityObservation_
 * is both the subscription and the mark that the watch is on. While it is on, a proximity change
 * picks the session's category and output again, unless the user's earpiece setting is on.
 */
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
#include "media/QVVoicePlayView.h"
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

// An outgoing bubble takes the mirrored picture: frame 2 is "play_l_2" when incoming and
// "play_l_2_flip" when outgoing.
std::shared_ptr<UIImage> voicePlayFrame(int frame, bool incoming) {
    return UIImage::imageNamed("play_l_" + std::to_string(frame) + (incoming ? "" : "_flip"));
}

}  // namespace

QVChatAudioView::QVChatAudioView(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::clearColor());
    voice_ = std::make_shared<QVVoicePlayView>(14, CircularProgressView::voiceBubbleRing());
    // Taps go to the bubble as a whole.
    voice_->setUserInteractionEnabled(false);
    // The handle holds a plain pointer: this view owns voice_, so a shared pointer here would make
    // the view keep itself alive.
    voice_->setPlayingHandle([this](bool playing) { playingChanged(playing); });
    // The session is one for the whole app, so a category and port left over from listening at the
    // ear are replaced here.
    voice_->setWillPlayHandle([] {
        AVAudioSession& session = AVAudioSession::sharedInstance();
        session.setCategory(AVAudioSession::Category::Playback);
        session.overrideOutputAudioPort(AVAudioSession::PortOverride::Speaker);
        session.setActive(true);
    });
    addSubview(voice_);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { playAction(); }, this);
}

QVChatAudioView::~QVChatAudioView() {
    // Ends the watch first, so a stop reported while stopAudio runs finds the token inactive and
    // has nothing left to do.
    endEarpieceMonitoring();
    // Leaving the chat stops its voice; not while the app's world itself ends.
    if (AppContext::currentOrNull() != nullptr) {
        AudioManager::sharedInstance().stopAudio();
    }
}

// Grows in a straight line with the length: 10000 ms gives 60 + 80 * 10000 / 40000 = 80. A
// negative length counts as 0, and anything above 40000 ms stays at 140.
double QVChatAudioView::computeWidth(double milliseconds) {
    if (milliseconds > kLongestVoiceBubbleMilliseconds) {
        return kLongestVoiceBubble;
    }
    return kShortestVoiceBubble + (kLongestVoiceBubble - kShortestVoiceBubble) * std::max(0.0, milliseconds) / kLongestVoiceBubbleMilliseconds;
}

// No message, or one whose incoming flag is unset, is laid out as outgoing.
bool QVChatAudioView::isIncoming() const { return message_ && message_->incoming.value_or(false); }

UILabel* QVChatAudioView::timeLable() const { return voice_->timeLabel(); }

UIImageView* QVChatAudioView::playImageView() const { return voice_->playImageView(); }

CircularProgressView* QVChatAudioView::progressView() const { return voice_->progressView(); }

bool QVChatAudioView::isPlaying() const { return voice_->isPlaying(); }

void QVChatAudioView::setAudioMedia(const std::shared_ptr<QVMediaFile>& media,
                                    const std::shared_ptr<QVMessage>& message) {
    // Stored before isIncoming is asked, because that reads message_. The frame must have its
    // final size by now, since the parts are placed from it.
    message_ = message;
    const double w = frame().size.width;
    const double h = frame().size.height;
    const bool incoming = isIncoming();
    voice_->setFrame(CGRectMake(0, 0, w, h));
    voice_->setClip(media);
    voice_->timeLabel()->setTextAlignment(incoming ? NSTextAlignment::Left : NSTextAlignment::Right);
    // The two sides mirror each other. At w = 80 an incoming label spans 18 to 70 with the icon at
    // 60, and an outgoing label spans 10 to 62 with the icon at 10. Label and icon frames overlap
    // by 10, so the text alignment set above is what keeps the time at the far end from the icon.
    voice_->placeParts(
        CGRectMake(incoming ? 18 : 10, 0, std::max(0.0, w - 28), h),
        CGRectMake(incoming ? w - 20 : 10, (h - kVoiceIconHeight) / 2, kVoiceIconWidth, kVoiceIconHeight));
    voice_->setPictures(voicePlayFrame(3, incoming),
                        {voicePlayFrame(1, incoming), voicePlayFrame(2, incoming), voicePlayFrame(3, incoming)});
}

void QVChatAudioView::playAction() {
    if (voice_->clip()) {
        voice_->playAction();
    }
}

// --- The earpiece ---

void QVChatAudioView::playingChanged(bool playing) {
    if (playing) {
        beginEarpieceMonitoring();
    } else {
        endEarpieceMonitoring();
    }
}

void QVChatAudioView::beginEarpieceMonitoring() {
    NotificationCenter::defaultCenter().post(kAudioStartMessage);
    UIDevice::currentDevice().setProximityMonitoringEnabled(true);
    // The device's broadcast comes on the main thread, where the sensor's state is set.
    proximityObservation_ = NotificationCenter::defaultCenter().addObserver(
        UIDevice::kProximityStateDidChangeNotification, [this](const Notification&) { proximityChanged(); });
}

// Runs for a view that never played too, from the destructor. The token check keeps such a view
// from switching off the sensor while another bubble is using it.
void QVChatAudioView::endEarpieceMonitoring() {
    if (!proximityObservation_.isActive()) {
        return;
    }
    proximityObservation_.reset();
    // When the app context is already gone, only the subscription is dropped and the device is
    // left alone.
    if (AppContext::currentOrNull() != nullptr) {
        UIDevice::currentDevice().setProximityMonitoringEnabled(false);
    }
}

void QVChatAudioView::proximityChanged() {
    // With this setting on, the route is left as it is. An unset value counts as off.
    if (GlobalData::sharedInstance().user()->earpiece.value_or(false)) {
        return;
    }
    AVAudioSession& session = AVAudioSession::sharedInstance();
    if (UIDevice::currentDevice().proximityState()) {
        debugLog("Device is close to user");
        NotificationCenter::defaultCenter().post(kDeviceCloseToUserMessage);
        // PlayAndRecord without a port override plays through the receiver at the ear; the other
        // branch goes back to the same pair the constructor's handle sets.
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
