#pragma once
// Stand-in for the device's audio player: "plays" a WAV or AMR file on the context's clock.
// Its duration is the file's (the WAV header's, or the AMR frame count times 20 ms); playing
// runs a timer to the end, which reports the finish to the delegate. Main thread only. The
// delegate is a plain pointer: its owner owns the player, and destroying the player ends the
// timer.

#include <filesystem>
#include <memory>

#include "foundation/Clock.h"

namespace quelto {

class AVAudioPlayerDelegate;
class Timer;

class AVAudioPlayer {
public:
    // None when the file is missing or neither a WAV nor an AMR file.
    static std::unique_ptr<AVAudioPlayer> create(const std::filesystem::path& path);
    ~AVAudioPlayer();
    AVAudioPlayer(const AVAudioPlayer&) = delete;
    AVAudioPlayer& operator=(const AVAudioPlayer&) = delete;

    void setDelegate(AVAudioPlayerDelegate* delegate) { delegate_ = delegate; }
    double duration() const { return duration_; }
    // Seconds into the file.
    double currentTime() const;
    void setCurrentTime(double seconds);
    bool prepareToPlay() { return true; }
    bool play();
    // Keeps the position, as pausing does; currentTime is then set to 0 by the caller if wanted.
    void stop();
    bool isPlaying() const { return playing_; }

    float volume = 1.0f;
    float pan = 0.0f;
    // -1 loops without end.
    int numberOfLoops = 0;

private:
    explicit AVAudioPlayer(double duration);
    void reachedEnd();

    double duration_;
    AVAudioPlayerDelegate* delegate_ = nullptr;
    bool playing_ = false;
    double position_ = 0;  // while stopped
    MonotonicTime startedAt_{};
    double startedFrom_ = 0;
    int loopsPlayed_ = 0;
    std::unique_ptr<Timer> endTimer_;
};

}  // namespace quelto
