#pragma once
// The system's short sounds: the chat's message-received and message-sent tones and the
// vibration (system sound 4095). The stand-in plays nothing; it keeps what was asked, in order,
// for tests, and broadcasts each (SystemSoundDidPlayNotification) on the playing thread. One per
// application context; any thread.

#include <mutex>
#include <vector>

namespace quelto {

enum class SystemSound { MessageReceived, MessageSent, Vibrate };

class SystemSoundPlayer {
public:
    static SystemSoundPlayer& sharedPlayer();

    void play(SystemSound sound);
    std::vector<SystemSound> playedSounds() const;

private:
    mutable std::mutex mutex_;
    std::vector<SystemSound> played_;
};

}  // namespace quelto
