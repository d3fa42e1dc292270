#pragma once
// The voice bubble's content: the clip's length, a play picture that animates while it plays
// and a ring while it downloads. A tap plays or stops the message's clip through the voice
// engine; the view follows the engine's broadcasts about its own clip only (ids compared whole).
// While its clip plays it watches the phone's proximity: near the ear the voice moves to the
// earpiece, unless the user chose the earpiece anyway. A view that goes stops the voice.
// Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/ObserverToken.h"
#include "media/QVAudioNotificationReceiver.h"

namespace quelto {

class CircularProgressView;
class QVMediaFile;
class QVMessage;
class UIImageView;
class UILabel;

class QVChatAudioView : public QVBaseView, public QVAudioNotificationReceiver {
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

    UILabel* timeLable() const { return timeLable_.get(); }
    UIImageView* playImageView() const { return playImageView_.get(); }
    CircularProgressView* progressView() const { return progressView_.get(); }
    // The playing mark.
    bool isPlaying() const;
    bool monitorsProximity() const { return proximityObservation_.isActive(); }

    void playAction();

    bool checkNeedProcessNotification(const QVMediaFile& media) const override;
    void amdDownloadStart(const QVMediaFile& media) override;
    void amdDownloadStop(const QVMediaFile& media) override;
    void amdDownloadError(const QVMediaFile& media) override;
    void amdDownloadProgress(const QVMediaFile& media) override;
    void amdPlayStart(const QVMediaFile& media) override;
    void amdPlayStop(const QVMediaFile& media) override;
    void amdPlayError(const QVMediaFile& media) override;
    void amdPlayProgress(const QVMediaFile& media) override;

private:
    void buildParts();
    bool isIncoming() const;
    void startImageAnimation();
    void stopImageAnimation();
    void showStill();
    void beginEarpieceMonitoring();
    void endEarpieceMonitoring();
    void proximityChanged();

    std::shared_ptr<QVMediaFile> media_;
    std::shared_ptr<QVMessage> message_;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UIImageView> playImageView_;
    std::shared_ptr<CircularProgressView> progressView_;
    ObserverToken proximityObservation_;
};

}  // namespace quelto
