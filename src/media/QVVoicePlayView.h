#pragma once
// The parts every voice widget shows (chat and comment bubbles, a post's voice card): the play
// picture, the clip's length and the download ring over the picture, and what they do. A tap
// on the widget plays or stops the clip through the voice engine (playAction); the view
// follows the engine's broadcasts about its own clip only (a clip without an id is never its
// own): the ring stands in for the picture while the clip downloads, the picture runs its
// frames while the clip plays, and a stop or an error puts both at rest. The widget places the
// parts and chooses the pictures. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "media/QVAudioNotificationReceiver.h"
#include "ui/UIView.h"

namespace quelto {

class CircularProgressView;
class QVMediaFile;
class UIImage;
class UIImageView;
class UILabel;

class QVVoicePlayView : public UIView, public QVAudioNotificationReceiver {
public:
    // The length in the system font of `fontSize`; `ring` shows the download.
    QVVoicePlayView(double fontSize, std::shared_ptr<CircularProgressView> ring);

    // The clip it plays and follows; its length shows.
    void setClip(std::shared_ptr<QVMediaFile> clip);
    const std::shared_ptr<QVMediaFile>& clip() const { return clip_; }
    // The picture at rest and the frames it runs while the clip plays; shows the picture at
    // rest and no ring.
    void setPictures(std::shared_ptr<UIImage> rest, std::vector<std::shared_ptr<UIImage>> frames);
    // The length across `timeFrame`, the picture and the ring at `iconFrame`.
    void placeParts(CGRect timeFrame, CGRect iconFrame);
    // While the clip plays the label counts down the time left.
    void setCountsDown(bool countsDown) { countsDown_ = countsDown; }
    // Called as the clip starts playing (true) and as its playing stops or fails (false).
    void setPlayingHandle(std::function<void(bool playing)> handle) { playingHandle_ = std::move(handle); }
    // Called as a tap is about to start the clip.
    void setWillPlayHandle(std::function<void()> handle) { willPlayHandle_ = std::move(handle); }

    // The playing mark: set by a tap or by the clip's progress, cleared when it stops.
    bool isPlaying() const;
    // Drops the playing mark without touching the picture.
    void clearPlayingMark();
    // Starts the clip, or stops it when it is marked playing.
    void playAction();

    UILabel* timeLabel() const { return timeLabel_.get(); }
    UIImageView* playImageView() const { return playImageView_.get(); }
    CircularProgressView* progressView() const { return progressView_.get(); }

private:
    bool checkNeedProcessNotification(const QVMediaFile& media) const override;
    void amdDownloadStart(const QVMediaFile& media) override;
    void amdDownloadStop(const QVMediaFile& media) override;
    void amdDownloadError(const QVMediaFile& media) override;
    void amdDownloadProgress(const QVMediaFile& media) override;
    void amdPlayStart(const QVMediaFile& media) override;
    void amdPlayStop(const QVMediaFile& media) override;
    void amdPlayError(const QVMediaFile& media) override;
    void amdPlayProgress(const QVMediaFile& media) override;

    void showLength();
    void showDownloading(bool downloading);
    // Mark cleared, frames stopped, picture at rest, the length shown.
    void showAtRest();
    void playingEnded();

    std::shared_ptr<QVMediaFile> clip_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UIImageView> playImageView_;
    std::shared_ptr<CircularProgressView> progressView_;
    std::shared_ptr<UIImage> restPicture_;
    std::vector<std::shared_ptr<UIImage>> playingFrames_;
    bool countsDown_ = false;
    std::function<void(bool)> playingHandle_;
    std::function<void()> willPlayHandle_;
};

}  // namespace quelto
