#pragma once
// The voice card of a post: a play picture (a frame animation while playing), a download ring
// and the clip's length, or while playing the time left. A tap starts or stops the clip
// through the voice engine; the card follows the engine's broadcasts about its own clip (ids
// compared as 64-bit numbers; a clip without an id is never its own). Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVBaseCard.h"
#include "media/QVAudioNotificationReceiver.h"

namespace quelto {

class CircularProgressView;
class QVMediaFile;
class UIImageView;
class UILabel;

class QVAudioCard : public QVBaseCard, public QVAudioNotificationReceiver {
public:
    explicit QVAudioCard(CGRect frame = CGRectZero);

    static double getCardHeight() { return 45; }
    void update(const std::shared_ptr<QVPublishAtom>& post) override;

    bool audioInPlayState() const { return audioInPlayState_; }
    const std::shared_ptr<UIImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<CircularProgressView>& progressView() const { return progressView_; }

    void playAction();
    void startImageAnimation();
    void stopImageAnimation();
    void resetToInitialState();
    void updateTimeLable(std::int64_t milliseconds);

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
    void setup();
    std::shared_ptr<QVMediaFile> clip() const;
    void showDuration();

    std::shared_ptr<QVPublishAtom> post_;
    bool audioInPlayState_ = false;
    std::shared_ptr<UIImageView> playImageView_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<CircularProgressView> progressView_;
};

}  // namespace quelto
