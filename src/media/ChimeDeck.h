#pragma once
// The sounds playing now and one music track: plays sounds, keeps each until it reports its
// end, and stops them together; plays one track at a time, fading from one to the next. Main
// thread only. One per application context; destroying it silences what it still plays
// without reports.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"

namespace quelto {

class Sound;

class ChimeDeck {
public:
    static constexpr const char* kNoBundleSoundMessage =
        "ChimeDeck prepareToPlay failed to find sound in application bundle. Use prepareToPlayWithSound: instead to "
        "specify a suitable sound file.";

    ChimeDeck() = default;
    ~ChimeDeck();
    ChimeDeck(const ChimeDeck&) = delete;
    ChimeDeck& operator=(const ChimeDeck&) = delete;

    static ChimeDeck& sharedManager();

    bool allowsBackgroundMusic() const { return allowsBackgroundMusic_; }
    // Whether other apps' music may go on: the audio session is ambient, else solo ambient.
    void setAllowsBackgroundMusic(bool allows);
    float soundVolume() const { return soundVolume_; }
    void setSoundVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    void setMusicVolume(float volume);
    double soundFadeDuration() const { return soundFadeDuration_; }
    void setSoundFadeDuration(double seconds) { soundFadeDuration_ = seconds; }
    double musicFadeDuration() const { return musicFadeDuration_; }
    void setMusicFadeDuration(double seconds) { musicFadeDuration_ = seconds; }

    // Readies the first sound of the app's resources, by type (caf, m4a, mp4, mp3, wav, aif).
    void prepareToPlay();
    void prepareToPlayWithSound(const std::shared_ptr<Sound>& sound);
    void prepareToPlayWithSound(const std::string& name);

    // Plays at the sound volume, or fades in to it over the sound fade duration; by default
    // once, without fading.
    void playSound(const std::shared_ptr<Sound>& sound, bool looping = false, bool fadeIn = false);
    void playSound(const std::string& name, bool looping = false, bool fadeIn = false);
    // Stops at once, or fades out over the sound fade duration; the deck forgets it either way.
    void stopSound(const std::shared_ptr<Sound>& sound, bool fadeOut = false);
    // Every current sound of that name (".caf" added when it has none) or that path.
    void stopSound(const std::string& name, bool fadeOut = false);
    // Stops every current sound, the last added first.
    void stopAllSounds(bool fadeOut = false);
    std::vector<std::shared_ptr<Sound>> currentSounds() const;

    // Makes the track current (nothing happens when it is already), fading out the one before.
    void playMusic(const std::shared_ptr<Sound>& music, bool looping = true, bool fadeIn = true);
    void playMusic(const std::string& name, bool looping = true, bool fadeIn = true);
    // Fades the track out, or stops it, and forgets it.
    void stopMusic(bool fadeOut = true);
    bool isPlayingMusic() const { return currentMusic_ != nullptr; }
    const std::shared_ptr<Sound>& currentMusic() const { return currentMusic_; }

private:
    struct Current {
        std::shared_ptr<Sound> sound;
        ObserverToken finished;
    };
    void forget(const Sound* sound);
    void forgetMusic(const Sound* music);
    // Starts `sound` at `volume`, or from silence fading to it over `fadeSeconds`.
    static void start(Sound& sound, bool looping, float volume, bool fadeIn, double fadeSeconds);
    static void end(Sound& sound, bool fadeOut, double fadeSeconds);

    bool allowsBackgroundMusic_ = false;
    float soundVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    double soundFadeDuration_ = 1.0;
    double musicFadeDuration_ = 1.0;
    std::vector<Current> current_;
    std::shared_ptr<Sound> currentMusic_;
    ObserverToken musicFinished_;
};

}  // namespace quelto
