/*
 * Appends each requested sound to a list under the lock, then announces it through the default
 * notification center.
 */
#include "services/SystemSoundPlayer.h"

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"

namespace quelto {

SystemSoundPlayer& SystemSoundPlayer::sharedPlayer() { return AppContext::current().shared<SystemSoundPlayer>(); }

void SystemSoundPlayer::play(SystemSound sound) {
    {
        std::lock_guard lock(mutex_);
        played_.push_back(sound);
    }
    // Posted after the lock is released, so an observer may call playedSounds() without
    // deadlocking.
    NotificationCenter::defaultCenter().post(Notification{SystemSoundDidPlayNotification, sound, this, {}});
}

std::vector<SystemSound> SystemSoundPlayer::playedSounds() const {
    std::lock_guard lock(mutex_);
    return played_;
}

}  // namespace quelto
