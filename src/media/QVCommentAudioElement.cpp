/*
 * Shows a comment's voice clip as a tappable bubble. The subviews are built at the first binding,
 * and every binding then fits them to the element's current frame and hands the clip to the inner
 * voice view. Taps land on this element and are forwarded to that voice view, which does the
 * playing; the part accessors forward to it too.
 */
#include "media/QVCommentAudioElement.h"

#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "media/AudioManager.h"
#include "media/CircularProgressView.h"
#include "media/QVVoicePlayView.h"
#include "ui/CAGradientLayer.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

constexpr double kShortestWidth = 80;
constexpr double kLongestWidth = 120;
constexpr double kLongestSeconds = 30;

}  // namespace

QVCommentAudioElement::QVCommentAudioElement(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::clearColor());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { playAction(); }, this);
}

QVCommentAudioElement::~QVCommentAudioElement() {
    // A row that goes away takes its voice with it. Not while the app's world itself ends.
    if (AppContext::currentOrNull() != nullptr) {
        AudioManager::sharedInstance().stopAudio();
    }
}

// The width grows in a straight line between the two limits: 15000 ms is 15 s, so 80 + 15 * 40 /
// 30 = 100 points. Exactly 30 s still goes through the formula and gives 120, so the width does
// not jump where the cap takes over.
double QVCommentAudioElement::computeWidth(double milliseconds) {
    const double seconds = milliseconds / 1000;
    if (seconds > kLongestSeconds) {
        return kLongestWidth;
    }
    return kShortestWidth + seconds * (kLongestWidth - kShortestWidth) / kLongestSeconds;
}

// This and the next two accessors lend a pointer to a part of the voice view; a caller should
// expect null before the first setAudioMedia.
UILabel* QVCommentAudioElement::timeLabel() const { return voice_ ? voice_->timeLabel() : nullptr; }

UIImageView* QVCommentAudioElement::playImageView() const { return voice_ ? voice_->playImageView() : nullptr; }

CircularProgressView* QVCommentAudioElement::progressView() const { return voice_ ? voice_->progressView() : nullptr; }

// Runs once, at the first binding, and takes its sizes from the frame of that moment. A corner
// radius of half the height makes the ends semicircles, 15 for a bubble 30 high.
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
    // Index 0 puts the gradient at the back, beneath the voice view added further down.
    containView_->layer().insertSublayer(gradient, 0);
    addSubview(containView_);

    voice_ = std::make_shared<QVVoicePlayView>(14, CircularProgressView::voiceBubbleRing());
    // Taps go to the bubble as a whole.
    voice_->setUserInteractionEnabled(false);
    voice_->setPictures(UIImage::imageNamed("play_l_3"), {UIImage::imageNamed("play_l_1"),
                                                          UIImage::imageNamed("play_l_2"),
                                                          UIImage::imageNamed("play_l_3")});
    containView_->addSubview(voice_);
}

// Can be called again to bind another clip: the views are reused and only refitted. The layout
// reads the element's own frame, so the caller sets that first, for instance with the width from
// computeWidth.
void QVCommentAudioElement::setAudioMedia(const std::shared_ptr<QVMediaFile>& media,
                                          const std::shared_ptr<QVComment>& comment) {
    comment_ = comment;
    if (!containView_) {
        buildParts();
    }
    const double width = frame().size.width;
    const double height = frame().size.height;
    containView_->setFrame(CGRectMake(0, 0, width, height));
    voice_->setFrame(CGRectMake(0, 0, width, height));
    voice_->setClip(media);
    // In a bubble of 100 by 30 the rectangles are (10, 0, 80, 30) and (80, 8, 10, 14): the small
    // one is centred vertically and ends 10 points before the right edge.
    voice_->placeParts(CGRectMake(10, 0, width - 20, height), CGRectMake(width - 20, (height - 14) / 2, 10, 14));
}

// Does nothing before the first binding, when there is no voice view to ask.
void QVCommentAudioElement::playAction() {
    if (voice_) {
        voice_->playAction();
    }
}

}  // namespace quelto
