/*
 * Connects broadcasts, which are addressed by name, to virtual methods of a voice view.
 * Subscribing walks a table of names and member pointers and registers one observer per row; the
 * observer unpacks the clip, asks the subclass about it and then calls that row's handler. Two
 * static helpers run the playing animation on whichever image view they are given.
 */
#include "media/QVAudioNotificationReceiver.h"

#include <utility>

#include "foundation/NotificationCenter.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "ui/UIImageView.h"

namespace quelto {

void QVAudioNotificationReceiver::subscribeAudioNotifications() {
    using Handler = void (QVAudioNotificationReceiver::*)(const QVMediaFile&);
    // The entries point at virtual methods, so a call through them reaches the subclass's override
    // and one static table serves all receivers.
    static const std::pair<const char*, Handler> kHandlers[] = {
        {AudioManager::kDownloadStart, &QVAudioNotificationReceiver::amdDownloadStart},
        {AudioManager::kDownloadStop, &QVAudioNotificationReceiver::amdDownloadStop},
        {AudioManager::kDownloadError, &QVAudioNotificationReceiver::amdDownloadError},
        {AudioManager::kDownloadProgress, &QVAudioNotificationReceiver::amdDownloadProgress},
        {AudioManager::kPlayStart, &QVAudioNotificationReceiver::amdPlayStart},
        {AudioManager::kPlayStop, &QVAudioNotificationReceiver::amdPlayStop},
        {AudioManager::kPlayError, &QVAudioNotificationReceiver::amdPlayError},
        {AudioManager::kPlayProgress, &QVAudioNotificationReceiver::amdPlayProgress},
    };
    // A repeated call changes nothing; without this check one broadcast would run its handler
    // twice.
    if (!audioTokens_.empty()) {
        return;
    }
    for (const auto& [name, handler] : kHandlers) {
        // The observer captures a bare `this`, so its token has to stay in `audioTokens_`, whose
        // lifetime is the receiver's.
        audioTokens_.push_back(NotificationCenter::defaultCenter().addObserver(
            name, [this, handler](const Notification& notification) {
                // A download report may carry no clip: it is nobody's.
                const auto* media = notification.objectAs<std::shared_ptr<QVMediaFile>>();
                // The order matters: the payload and then the clip pointer are tested before the
                // clip is dereferenced.
                if (media != nullptr && *media && checkNeedProcessNotification(**media)) {
                    (this->*handler)(**media);
                }
            }));
    }
}

void QVAudioNotificationReceiver::startFrames(UIImageView& view, std::vector<std::shared_ptr<UIImage>> frames) {
    // The animation is fully set up before it starts; the repeat count of 0 is what makes it
    // endless.
    view.setAnimationImages(std::move(frames));
    view.setAnimationDuration(1.0);
    view.setAnimationRepeatCount(0);
    view.startAnimating();
}

void QVAudioNotificationReceiver::stopFrames(UIImageView& view, std::shared_ptr<UIImage> rest) {
    // The animation is stopped and its frames dropped first, so that the resting picture is what
    // remains on view.
    view.stopAnimating();
    view.setAnimationImages({});
    view.setImage(std::move(rest));
}

}  // namespace quelto
