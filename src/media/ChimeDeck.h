#pragma once
// The sounds playing now: plays sounds, keeps each until it reports its end, and stops them
// all together. Main thread only. One per application context; destroying it silences what it
// still plays without reports.

#include <memory>
#include <vector>

#include "foundation/ObserverToken.h"

namespace quelto {

class Sound;

class ChimeDeck {
public:
    ChimeDeck() = default;
    ~ChimeDeck();
    ChimeDeck(const ChimeDeck&) = delete;
    ChimeDeck& operator=(const ChimeDeck&) = delete;

    static ChimeDeck& sharedManager();

    float soundVolume() const { return soundVolume_; }
    void setSoundVolume(float volume);

    // Plays once at the sound volume, without fading in.
    void playSound(const std::shared_ptr<Sound>& sound);
    // Stops every current sound at once, the last added first.
    void stopAllSounds();
    std::vector<std::shared_ptr<Sound>> currentSounds() const;

private:
    struct Current {
        std::shared_ptr<Sound> sound;
        ObserverToken finished;
    };
    void forget(const Sound* sound);

    float soundVolume_ = 1.0f;
    std::vector<Current> current_;
};

}  // namespace quelto
