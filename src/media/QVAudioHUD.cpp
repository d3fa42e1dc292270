/*
 * Lays out the overlay's two views once, from the frame passed to the constructor, and then ties
 * the wave to the recorder's volume. Each change of `recordVolume` is passed on to the main queue,
 * where it becomes a wave position measured from the view's current height. The destructor ends
 * the observation.
 */
#include "media/QVAudioHUD.h"

#include "foundation/DispatchQueue.h"
#include "media/AudioManager.h"
#include "media/VoiceWaterView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {
namespace {

constexpr double kMicrophoneSide = 60;
constexpr double kWaterWidth = 28;
constexpr double kWaterHeight = 60;

}  // namespace

QVAudioHUD::QVAudioHUD(CGRect frame) : QVBaseView(frame) {
    const double width = frame.size.width;
    const double height = frame.size.height;

    waterView_ = std::make_shared<VoiceWaterView>(CGRectMake((width - kWaterWidth) / 2, -5, kWaterWidth, kWaterHeight));
    waterView_->setWaterColor(UIColor::fromRGB(241, 122, 93));
    // The full height is also what volume 0 gives in the observer below, so the overlay opens at
    // its silent level.
    waterView_->setCurWavePosition(kWaterHeight);
    waterView_->layer().borderColor = UIColor::whiteColor();
    waterView_->layer().borderWidth = 2;
    waterView_->layer().cornerRadius = kWaterWidth / 2;
    waterView_->setClipsToBounds(true);
    addSubview(waterView_);

    imageView_ = std::make_shared<UIImageView>(CGRectMake((width - kMicrophoneSide) / 2, (height - kMicrophoneSide) / 2,
                                                          kMicrophoneSide, kMicrophoneSide));
    imageView_->setImage(UIImage::imageNamed("volume"));
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    addSubview(imageView_);

    // The level is set on the recorder's timer; the view changes on the main queue, and only
    // while the overlay still has it.
    const std::weak_ptr<VoiceWaterView> water = waterView_;
    // Louder input means a smaller position: at a height of 60, volume 0.25 gives (1 - 0.25) * 60
    // = 45 and volume 1 gives 0.
    kvoController_.observe<double>(AudioManager::sharedInstance().recordVolume, [water](const double& volume) {
        // `volume` is captured by value because the block can run after the observer call, and the
        // reference it was given, have ended.
        DispatchQueue::main().async([water, volume] {
            if (const auto view = water.lock()) {
                view->setCurWavePosition((1 - volume) * view->frame().size.height);
            }
        });
    });
}

QVAudioHUD::~QVAudioHUD() { kvoController_.unobserveAll(); }

}  // namespace quelto
