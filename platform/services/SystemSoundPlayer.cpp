#include "services/SystemSoundPlayer.h"

#include "foundation/AppContext.h"

namespace quelto {

SystemSoundPlayer& SystemSoundPlayer::sharedPlayer() { return AppContext::current().shared<SystemSoundPlayer>(); }

void SystemSoundPlayer::play(SystemSound sound) {
    std::lock_guard lock(mutex_);
    played_.push_back(sound);
}

std::vector<SystemSound> SystemSoundPlayer::playedSounds() const {
    std::lock_guard lock(mutex_);
    return played_;
}

}  // namespace quelto
