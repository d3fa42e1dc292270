/*
 * Plays a file through an audio player and turns its state into handler calls and a notification.
 * play() takes the hold and starts the progress timer; both stop() and the player's finish
 * callback lead to ended(), which undoes this and reports. A non-null fadeTimer_ is what fading
 * means, and it decides whether a new volume goes to the player or becomes the fade's target. The
 * timers call back on a bare this, which works because the sound owns them.
 */
#include "media/Sound.h"

#include <algorithm>
#include <filesystem>

#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "services/AVAudioPlayer.h"
#include "services/AVAudioSession.h"

namespace quelto {
namespace {

// The intervals the player's timers are given, in single precision as the platform takes them.
const Duration kProgressInterval =
    std::chrono::duration_cast<Duration>(std::chrono::duration<double>(static_cast<double>(0.2f)));
const Duration kFadeInterval = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 60));

// Whether a sound has been prepared in this app's life.
struct SoundPreparation {
    bool done = false;
};

double uptimeSeconds() {
    return std::chrono::duration<double>(AppContext::current().clock().uptime().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<Sound> Sound::soundWithContentsOfFile(const std::string& path) { return std::make_shared<Sound>(path); }

std::shared_ptr<Sound> Sound::soundNamed(const std::string& name) {
    std::filesystem::path path = name;
    // A bare "ding" becomes ding.caf in the resource folder and "ding.wav" keeps its extension. An
    // absolute path is used as given, with no extension added.
    if (path.is_relative()) {
        if (!path.has_extension()) {
            path += kDefaultExtension;
        }
        path = Bundle::resourcePath() / path;
    }
    return soundWithContentsOfFile(path.string());
}

Sound::Sound(const std::string& path) : path_(path), player_(AVAudioPlayer::create(path)) {
    if (player_) {
        player_->setDelegate(this);
    }
    setVolume(1.0f);
}

Sound::~Sound() = default;

std::string Sound::name() const { return std::filesystem::path(path_).filename().string(); }

double Sound::duration() const { return player_ ? player_->duration() : 0; }

double Sound::currentTime() const { return player_ ? player_->currentTime() : 0; }

void Sound::setCurrentTime(double seconds) {
    if (player_) {
        player_->setCurrentTime(seconds);
    }
}

float Sound::pan() const { return player_ ? player_->pan : 0; }

void Sound::setPan(float pan) {
    if (player_) {
        player_->pan = pan;
    }
}

bool Sound::isPlaying() const { return player_ && player_->isPlaying(); }

float Sound::playerVolume() const { return player_ ? player_->volume : 0; }

void Sound::setPlayerVolume(float volume) {
    if (player_) {
        player_->volume = volume;
    }
}

float Sound::volume() const {
    // Undoes the scaling of setVolume: a player volume of 0.4 under a base of 0.5 reads as 0.8. A
    // base of 0 answers 0 instead of dividing by it.
    const float given = isFading() ? targetVolume_ : playerVolume();
    return baseVolume_ > 0 ? given / baseVolume_ : 0;
}

void Sound::setVolume(float volume) {
    const float scaled = std::clamp(volume, 0.0f, 1.0f) * baseVolume_;
    // Writing to the player during a fade would be overwritten by the next tick, so the target
    // moves instead and the fade ends at the new volume.
    if (isFading()) {
        targetVolume_ = scaled;
    } else {
        setPlayerVolume(scaled);
    }
}

void Sound::setbaseVolume(float baseVolume) {
    baseVolume = std::clamp(baseVolume, 0.0f, 1.0f);
    if (baseVolume != baseVolume_) {
        // Read before the base changes, because volume() divides by the current base. With the
        // player at 0.4 and the base going from 0.5 to 1, 0.8 is kept and the player then gets
        // 0.8.
        const float kept = volume();
        baseVolume_ = baseVolume;
        setVolume(kept);
    }
}

bool Sound::isLooping() const { return player_ && player_->numberOfLoops < 0; }

void Sound::setLooping(bool looping) {
    if (player_) {
        // For the platform's player a negative count repeats until stopped, and 0 plays the sound
        // once.
        player_->numberOfLoops = looping ? -1 : 0;
    }
}

void Sound::prepareToPlay() {
    SoundPreparation& preparation = AppContext::current().shared<SoundPreparation>();
    if (preparation.done) {
        return;
    }
    preparation.done = true;
    AVAudioSession::sharedInstance().setActive(true);
    if (player_) {
        player_->prepareToPlay();
    }
}

void Sound::play() {
    if (isPlaying()) {
        return;
    }
    if (!player_) {
        // Nothing can play: end at once, so nobody waits for a finish that never comes.
        fadeTimer_.reset();
        if (completionHandler_) {
            completionHandler_(false);
        }
        NotificationCenter::defaultCenter().post(kSoundDidFinishPlayingNotification, shared_from_this());
        return;
    }
    // shared_from_this() needs a sound owned by a shared_ptr, as the two factories make it; one on
    // the stack would throw here.
    hold_ = shared_from_this();
    player_->play();
    progressTimer_ = Timer::scheduled(kProgressInterval, true, [this] { reportProgress(); });
    // Firing at once gives the first progress report without waiting out an interval, and it comes
    // before the start handler.
    progressTimer_->fire();
    if (startHandler_) {
        startHandler_();
    }
}

void Sound::reportProgress() const {
    if (!progressHandler_) {
        return;
    }
    const double length = duration();
    // An empty file has played nothing, not NaN of itself.
    const float fraction = length > 0 ? static_cast<float>(currentTime() / length) : 0.0f;
    progressHandler_(fraction);
}

void Sound::stop() {
    // A sound that is not playing reports nothing, so a second stop() does not run the completion
    // handler again.
    if (!isPlaying()) {
        return;
    }
    player_->stop();
    // The platform's player calls its delegate when a sound runs out, not when it is stopped, so
    // the end is reported from here.
    ended(false);
}

void Sound::audioPlayerDidFinishPlaying(AVAudioPlayer&, bool successfully) { ended(successfully); }

void Sound::ended(bool didFinish) {
    // The timers go first, so the completion handler sees no fade running and no progress follows
    // the end.
    progressTimer_.reset();
    fadeTimer_.reset();
    if (completionHandler_) {
        completionHandler_(didFinish);
    }
    NotificationCenter::defaultCenter().post(kSoundDidFinishPlayingNotification, shared_from_this());
    if (hold_) {
        // The hold may be the last reference. Moving it into a queued block keeps the sound alive
        // until the methods now on the stack, such as stop() or fadeTick(), have returned.
        DispatchQueue::main().async([hold = std::move(hold_)] {});
    }
}

void Sound::abandon() {
    if (player_) {
        player_->stop();
    }
    progressTimer_.reset();
    fadeTimer_.reset();
    // This can destroy the sound on the spot, so it comes last and no member may be used after it.
    hold_.reset();
}

void Sound::fadeTo(float volume, double seconds) {
    // A fade begins at what the player plays now, so one started in the middle of another carries
    // on without a jump. The running timer is kept and only the figures change.
    startVolume_ = playerVolume();
    targetVolume_ = std::clamp(volume, 0.0f, 1.0f) * baseVolume_;
    fadeTime_ = seconds;
    fadeStart_ = uptimeSeconds();
    if (!fadeTimer_) {
        fadeTimer_ = Timer::scheduled(kFadeInterval, true, [this] { fadeTick(); });
    }
}

void Sound::fadeIn(double seconds) {
    setVolume(0);
    fadeTo(1, seconds);
}

void Sound::fadeOut(double seconds) { fadeTo(0, seconds); }

void Sound::fadeTick() {
    const double elapsed = uptimeSeconds() - fadeStart_;
    // Progress comes from the clock, not from counting ticks, so a late tick catches up. From 0.8
    // to 0.2 over 2 seconds, after 0.5 seconds done is 0.25 and the volume 0.65. A length of 0 or
    // less reaches the target on the first tick.
    const double done = fadeTime_ > 0 ? elapsed / fadeTime_ : 1;
    const auto now = static_cast<float>(startVolume_ + done * (targetVolume_ - startVolume_));
    const bool rising = targetVolume_ >= startVolume_;
    if (rising ? now < targetVolume_ : now > targetVolume_) {
        setPlayerVolume(now);
        return;
    }
    // The target is set exactly, since the last step may have overshot it; this also lets the
    // comparison with 0 below be exact.
    setPlayerVolume(targetVolume_);
    fadeTimer_.reset();
    if (playerVolume() == 0) {
        stop();
    }
}

}  // namespace quelto
