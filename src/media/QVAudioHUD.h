#pragma once
// The recording overlay: a microphone with a water level that follows the recorder's input
// level while it exists.

#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/KVOController.h"

namespace quelto {

class UIImageView;
class VoiceWaterView;

class QVAudioHUD : public QVBaseView {
public:
    explicit QVAudioHUD(CGRect frame = CGRectZero);
    ~QVAudioHUD() override;

    const std::shared_ptr<VoiceWaterView>& waterView() const { return waterView_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<VoiceWaterView> waterView_;
    std::shared_ptr<UIImageView> imageView_;
    KVOController kvoController_;
};

}  // namespace quelto
