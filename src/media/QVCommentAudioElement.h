#pragma once
// The voice bubble of a comment row: a rounded grey bubble as wide as the clip is long, its
// length, and a play picture that animates while the clip plays. A tap starts or stops the
// clip; the bubble follows the voice engine's broadcasts about its own clip (a clip without an
// id is never its own). Destroying a bubble stops whatever
// clip plays. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "media/QVAudioNotificationReceiver.h"

namespace quelto {

class CircularProgressView;
class QVComment;
class QVMediaFile;
class UIImageView;
class UILabel;

class QVCommentAudioElement : public QVBaseView, public QVAudioNotificationReceiver {
public:
    explicit QVCommentAudioElement(CGRect frame = CGRectZero);
    ~QVCommentAudioElement() override;

    // Points for a clip of `milliseconds`: 80 for none, growing to 120 at 30 s and beyond.
    static double computeWidth(double milliseconds);

    // Binds the bubble to the comment's voice clip.
    void setAudioMedia(const std::shared_ptr<QVMediaFile>& media, const std::shared_ptr<QVComment>& comment);

    const std::shared_ptr<UIView>& containView() const { return containView_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UIImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<CircularProgressView>& progressView() const { return progressView_; }

    void playAction();
    void startImageAnimation();
    void stopImageAnimation();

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

    std::shared_ptr<QVMediaFile> media_;
    std::shared_ptr<QVComment> comment_;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UIImageView> playImageView_;
    std::shared_ptr<CircularProgressView> progressView_;
};

}  // namespace quelto
