#pragma once
// One sound file played through the device's audio player, reporting its start, its progress
// (every 0.2 s, the first at once) and its end through three handlers. Volumes are given from
// 0 to 1 and scaled by the sound's base volume; a fade moves the volume to a target over a
// time, on a timer of its own. Main thread only.
//
// A playing sound holds itself, so it outlives whoever started it; stopping or finishing runs
// the completion handler, posts kSoundDidFinishPlayingNotification with the sound, and lets the
// hold go on the main queue after the current work. A sound whose file cannot be opened has no
// player: its duration is 0, and playing it ends at once with failure. Destroying a sound ends
// its fade.

#include <functional>
#include <memory>
#include <string>

#include "services/AVAudioPlayerDelegate.h"

namespace quelto {

class AVAudioPlayer;
class Timer;

class Sound : public std::enable_shared_from_this<Sound>, private AVAudioPlayerDelegate {
public:
    static constexpr const char* kSoundDidFinishPlayingNotification = "SoundDidFinishPlayingNotification";
    // The extension a sound's name gets when it has none.
    static constexpr const char* kDefaultExtension = ".caf";

    using CompletionHandler = std::function<void(bool didFinish)>;
    using StartHandler = std::function<void()>;
    using ProgressHandler = std::function<void(double fraction)>;

    static std::shared_ptr<Sound> soundWithContentsOfFile(const std::string& path);
    // A file of the app's resources by name (".caf" added when it has none), or an absolute path.
    static std::shared_ptr<Sound> soundNamed(const std::string& name);
    explicit Sound(const std::string& path);
    ~Sound() override;

    const std::string& URL() const { return path_; }
    // The last path component.
    std::string name() const;
    // Seconds; 0 without a player.
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    float pan() const;
    void setPan(float pan);
    bool isPlaying() const;
    // The volume given (the fade's target while one runs), without the base volume.
    float volume() const;
    // Clamped to 0..1, times the base volume; while a fade runs it becomes the fade's target.
    void setVolume(float volume);
    // What the player plays at now: base volume and any fade included.
    float playerVolume() const;
    float baseVolume() const { return baseVolume_; }
    // Clamped to 0..1; the volume stays what it was.
    void setbaseVolume(float baseVolume);
    bool isLooping() const;
    void setLooping(bool looping);

    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
    void setStartHandler(StartHandler handler) { startHandler_ = std::move(handler); }
    void setProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }
    const CompletionHandler& completionHandler() const { return completionHandler_; }
    const StartHandler& startHandler() const { return startHandler_; }
    const ProgressHandler& progressHandler() const { return progressHandler_; }

    // Only the first call in an app's life does anything: it readies the audio session and
    // this sound's player.
    void prepareToPlay();
    void play();
    void stop();
    // Stops without a report and lets the hold go now: for an owner that is going away.
    void abandon();

    // Moves the volume to `volume` (times the base volume) over `seconds`; a sound whose volume
    // a fade brings to 0 stops.
    void fadeTo(float volume, double seconds);
    // From 0 to full volume.
    void fadeIn(double seconds);
    void fadeOut(double seconds);
    bool isFading() const { return fadeTimer_ != nullptr; }
    // The fade's start and target in player volume (base volume included), its length and its
    // start on the clock's uptime, in seconds.
    float startVolume() const { return startVolume_; }
    float targetVolume() const { return targetVolume_; }
    double fadeTime() const { return fadeTime_; }
    double fadeStart() const { return fadeStart_; }

private:
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void reportProgress() const;
    void fadeTick();
    // The end of playing: the handler, the broadcast, the hold let go.
    void ended(bool didFinish);
    void setPlayerVolume(float volume);

    std::string path_;
    std::unique_ptr<AVAudioPlayer> player_;
    float baseVolume_ = 1.0f;
    float startVolume_ = 0;
    float targetVolume_ = 0;
    double fadeTime_ = 0;
    double fadeStart_ = 0;
    CompletionHandler completionHandler_;
    StartHandler startHandler_;
    ProgressHandler progressHandler_;
    std::unique_ptr<Timer> progressTimer_;
    std::unique_ptr<Timer> fadeTimer_;
    std::shared_ptr<Sound> hold_;
};

}  // namespace quelto
