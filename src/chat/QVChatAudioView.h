#pragma once
// The voice bubble's content: the clip's length, a play picture that animates while it plays
// and a ring while it downloads (QVVoicePlayView). A tap plays or stops the message's clip
// through the voice engine. While its clip plays it watches the phone's proximity: near the
// ear the voice moves to the earpiece, unless the user chose the earpiece anyway. A view that
// goes stops the voice. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/ObserverToken.h"

namespace quelto {

class CircularProgressView;
class QVMediaFile;
class QVMessage;
class QVVoicePlayView;
class UIImageView;
class UILabel;

class QVChatAudioView : public QVBaseView {
public:
    static constexpr const char* kAudioStartMessage = "_QV_AUDIO_START_";
    static constexpr const char* kDeviceCloseToUserMessage = "_QV_DEVICE_CLOSE_TO_USER_";
    static constexpr const char* kDeviceNotCloseToUserMessage = "_QV_DEVICE_NOT_CLOSE_TO_USER_";

    explicit QVChatAudioView(CGRect frame = CGRectZero);
    ~QVChatAudioView() override;

    // The bubble's width for a clip of `milliseconds`: 60 at none, 140 from 40 s on.
    static double computeWidth(double milliseconds);

    // Lays the view out for the clip in its current size.
    void setAudioMedia(const std::shared_ptr<QVMediaFile>& media, const std::shared_ptr<QVMessage>& message);

    UILabel* timeLable() const;
    UIImageView* playImageView() const;
    CircularProgressView* progressView() const;
    // The playing mark.
    bool isPlaying() const;
    bool monitorsProximity() const { return proximityObservation_.isActive(); }

    void playAction();

private:
    bool isIncoming() const;
    void playingChanged(bool playing);
    void beginEarpieceMonitoring();
    void endEarpieceMonitoring();
    void proximityChanged();

    std::shared_ptr<QVMessage> message_;
    std::shared_ptr<QVVoicePlayView> voice_;
    ObserverToken proximityObservation_;
};

}  // namespace quelto
