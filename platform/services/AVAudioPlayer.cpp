/*
 * Simulates playback by arithmetic on the context's clock, producing no sound here. While stopped,
 * position_ holds the place in the file; while playing, the place is startedFrom_ plus the time
 * since startedAt_. A single-shot timer set for the remaining time marks the end, where the player
 * either starts another loop or tells the delegate.
 */
#include "services/AVAudioPlayer.h"

#include <algorithm>
#include <chrono>

#include "foundation/AppContext.h"
#include "foundation/Timer.h"
#include "services/AMRFile.h"
#include "services/AVAudioPlayerDelegate.h"
#include "services/WaveFile.h"

namespace quelto {
namespace {

MonotonicTime uptime() { return AppContext::current().clock().uptime(); }

}  // namespace

std::unique_ptr<AVAudioPlayer> AVAudioPlayer::create(const std::filesystem::path& path) {
    std::optional<double> duration = WaveFile::duration(path);
    if (!duration) {
        duration = AMRFile::duration(path);
    }
    if (!duration) {
        return nullptr;
    }
    return std::unique_ptr<AVAudioPlayer>(new AVAudioPlayer(*duration));
}

AVAudioPlayer::AVAudioPlayer(double duration) : duration_(duration) {}

AVAudioPlayer::~AVAudioPlayer() = default;

double AVAudioPlayer::currentTime() const {
    if (!playing_) {
        return position_;
    }
    const double elapsed = std::chrono::duration<double>(uptime() - startedAt_).count();
    // The cap covers the moment between the end of the sound and the timer's call.
    return std::min(duration_, startedFrom_ + elapsed);
}

void AVAudioPlayer::setCurrentTime(double seconds) {
    const bool wasPlaying = playing_;
    // Stopping and starting again replaces the end timer, which was set for the old position.
    stop();
    position_ = std::clamp(seconds, 0.0, duration_);
    if (wasPlaying) {
        play();
    }
}

bool AVAudioPlayer::play() {
    if (playing_) {
        return true;
    }
    playing_ = true;
    startedAt_ = uptime();
    startedFrom_ = position_;
    const auto remaining = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(duration_ - position_));
    endTimer_ = Timer::scheduled(remaining, false, [this] { reachedEnd(); });
    return true;
}

void AVAudioPlayer::stop() {
    if (!playing_) {
        return;
    }
    // Must come before playing_ is cleared, because currentTime() would then return the old
    // position_.
    position_ = currentTime();
    playing_ = false;
    endTimer_.reset();
}

void AVAudioPlayer::reachedEnd() {
    // play() returns at once while playing_ is set, so it is cleared before a loop can restart.
    playing_ = false;
    position_ = 0;
    // With numberOfLoops at 2 the sound plays three times: the first two ends restart it and the
    // third reports the finish.
    if (numberOfLoops < 0 || loopsPlayed_ < numberOfLoops) {
        ++loopsPlayed_;
        play();
        return;
    }
    loopsPlayed_ = 0;
    if (delegate_ != nullptr) {
        delegate_->audioPlayerDidFinishPlaying(*this, true);
    }
}

}  // namespace quelto
