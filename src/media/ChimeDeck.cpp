#include "media/ChimeDeck.h"

#include <algorithm>
#include <ranges>

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "media/Sound.h"

namespace quelto {

ChimeDeck& ChimeDeck::sharedManager() { return AppContext::current().shared<ChimeDeck>(); }

ChimeDeck::~ChimeDeck() {
    for (Current& current : current_) {
        current.finished.reset();
        current.sound->abandon();
    }
}

void ChimeDeck::setSoundVolume(float volume) {
    soundVolume_ = volume;
    for (const Current& current : current_) {
        current.sound->setVolume(volume);
    }
}

void ChimeDeck::playSound(const std::shared_ptr<Sound>& sound) {
    if (!sound) {
        return;
    }
    const bool known = std::ranges::any_of(current_, [&](const Current& current) { return current.sound == sound; });
    if (!known) {
        const Sound* key = sound.get();
        current_.push_back(Current{sound, NotificationCenter::defaultCenter().addObserver(
                                              Sound::kSoundDidFinishPlayingNotification, key,
                                              [this, key](const Notification&) { forget(key); })});
    }
    sound->setLooping(false);
    sound->setVolume(soundVolume_);
    sound->play();
}

void ChimeDeck::forget(const Sound* sound) {
    const auto found = std::ranges::find_if(current_, [&](const Current& current) { return current.sound.get() == sound; });
    if (found != current_.end()) {
        // Keep the entry alive until the observer that is running has returned.
        Current leaving = std::move(*found);
        current_.erase(found);
    }
}

void ChimeDeck::stopAllSounds() {
    std::vector<std::shared_ptr<Sound>> stopping = currentSounds();
    for (const auto& sound : std::views::reverse(stopping)) {
        sound->stop();
        forget(sound.get());
    }
}

std::vector<std::shared_ptr<Sound>> ChimeDeck::currentSounds() const {
    std::vector<std::shared_ptr<Sound>> sounds;
    for (const Current& current : current_) {
        sounds.push_back(current.sound);
    }
    return sounds;
}

}  // namespace quelto
