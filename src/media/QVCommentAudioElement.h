#pragma once
// The voice bubble of a comment row: a rounded grey bubble as wide as the clip is long, its
// length, and a play picture that animates while the clip plays (QVVoicePlayView). A tap
// starts or stops the clip. Destroying a bubble stops whatever clip plays. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class CircularProgressView;
class QVComment;
class QVMediaFile;
class QVVoicePlayView;
class UIImageView;
class UILabel;

class QVCommentAudioElement : public QVBaseView {
public:
    explicit QVCommentAudioElement(CGRect frame = CGRectZero);
    ~QVCommentAudioElement() override;

    // Points for a clip of `milliseconds`: 80 for none, growing to 120 at 30 s and beyond.
    static double computeWidth(double milliseconds);

    // Binds the bubble to the comment's voice clip.
    void setAudioMedia(const std::shared_ptr<QVMediaFile>& media, const std::shared_ptr<QVComment>& comment);

    // None until the bubble is first bound.
    const std::shared_ptr<UIView>& containView() const { return containView_; }
    UILabel* timeLabel() const;
    UIImageView* playImageView() const;
    CircularProgressView* progressView() const;

    void playAction();

private:
    void buildParts();

    std::shared_ptr<QVComment> comment_;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVVoicePlayView> voice_;
};

}  // namespace quelto
