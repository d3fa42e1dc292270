#pragma once
// The voice views' side of the voice engine's eight broadcasts: subscribes to all of them for
// any sender and hands each to its handler, only when the broadcast carries a clip and that
// clip is the view's own (checkNeedProcessNotification). Main thread only; the subscriptions
// end with the receiver.

#include <memory>
#include <vector>

#include "foundation/ObserverToken.h"

namespace quelto {

class QVMediaFile;
class UIImage;
class UIImageView;

class QVAudioNotificationReceiver {
public:
    virtual ~QVAudioNotificationReceiver() = default;

    virtual bool checkNeedProcessNotification(const QVMediaFile& media) const = 0;
    virtual void amdDownloadStart(const QVMediaFile& media) = 0;
    virtual void amdDownloadStop(const QVMediaFile& media) = 0;
    virtual void amdDownloadError(const QVMediaFile& media) = 0;
    virtual void amdDownloadProgress(const QVMediaFile& media) = 0;
    virtual void amdPlayStart(const QVMediaFile& media) = 0;
    virtual void amdPlayStop(const QVMediaFile& media) = 0;
    virtual void amdPlayError(const QVMediaFile& media) = 0;
    virtual void amdPlayProgress(const QVMediaFile& media) = 0;

protected:
    void subscribeAudioNotifications();
    // The playing animation: the frames over a second, without end; stopping shows `rest`.
    static void startFrames(UIImageView& view, std::vector<std::shared_ptr<UIImage>> frames);
    static void stopFrames(UIImageView& view, std::shared_ptr<UIImage> rest);

private:
    std::vector<ObserverToken> audioTokens_;
};

}  // namespace quelto
