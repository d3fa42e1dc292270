#pragma once
// One sound file played through the device's audio player, reporting its start, its progress
// (every 0.2 s, the first at once) and its end through three handlers. Main thread only.
//
// A playing sound holds itself, so it outlives whoever started it; stopping or finishing runs
// the completion handler, posts kSoundDidFinishPlayingNotification with the sound, and lets the
// hold go on the main queue after the current work. A sound whose file cannot be opened has no
// player: its duration is 0, and playing it ends at once with failure.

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

    using CompletionHandler = std::function<void(bool didFinish)>;
    using StartHandler = std::function<void()>;
    using ProgressHandler = std::function<void(double fraction)>;

    static std::shared_ptr<Sound> soundWithContentsOfFile(const std::string& path);
    explicit Sound(const std::string& path);
    ~Sound() override;

    const std::string& URL() const { return path_; }
    // The last path component.
    std::string name() const;
    // Seconds; 0 without a player.
    double duration() const;
    double currentTime() const;
    bool isPlaying() const;
    float volume() const { return volume_; }
    // Clamped to 0..1, times the base volume.
    void setVolume(float volume);
    bool isLooping() const { return looping_; }
    void setLooping(bool looping);

    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
    void setStartHandler(StartHandler handler) { startHandler_ = std::move(handler); }
    void setProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }

    void play();
    void stop();
    // Stops without a report and lets the hold go now: for an owner that is going away.
    void abandon();

private:
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void reportProgress() const;
    // The end of playing: the handler, the broadcast, the hold let go.
    void ended(bool didFinish);

    std::string path_;
    std::unique_ptr<AVAudioPlayer> player_;
    float baseVolume_ = 1.0f;
    float volume_ = 1.0f;
    bool looping_ = false;
    CompletionHandler completionHandler_;
    StartHandler startHandler_;
    ProgressHandler progressHandler_;
    std::unique_ptr<Timer> progressTimer_;
    std::shared_ptr<Sound> hold_;
};

}  // namespace quelto
