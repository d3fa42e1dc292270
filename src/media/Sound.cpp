#include "media/Sound.h"

#include <algorithm>
#include <filesystem>

#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "services/AVAudioPlayer.h"

namespace quelto {
namespace {

// The interval the player's timer is given, in single precision as the platform takes it.
const Duration kProgressInterval =
    std::chrono::duration_cast<Duration>(std::chrono::duration<double>(static_cast<double>(0.2f)));

}  // namespace

std::shared_ptr<Sound> Sound::soundWithContentsOfFile(const std::string& path) { return std::make_shared<Sound>(path); }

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

bool Sound::isPlaying() const { return player_ && player_->isPlaying(); }

void Sound::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (player_) {
        player_->volume = volume_ * baseVolume_;
    }
}

void Sound::setLooping(bool looping) {
    looping_ = looping;
    if (player_) {
        player_->numberOfLoops = looping ? -1 : 0;
    }
}

void Sound::play() {
    if (isPlaying()) {
        return;
    }
    if (!player_) {
        // Nothing can play: end at once, so nobody waits for a finish that never comes.
        if (completionHandler_) {
            completionHandler_(false);
        }
        NotificationCenter::defaultCenter().post(kSoundDidFinishPlayingNotification, shared_from_this());
        return;
    }
    hold_ = shared_from_this();
    player_->play();
    progressTimer_ = Timer::scheduled(kProgressInterval, true, [this] { reportProgress(); });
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
    if (!isPlaying()) {
        return;
    }
    player_->stop();
    ended(false);
}

void Sound::audioPlayerDidFinishPlaying(AVAudioPlayer&, bool successfully) { ended(successfully); }

void Sound::ended(bool didFinish) {
    progressTimer_.reset();
    if (completionHandler_) {
        completionHandler_(didFinish);
    }
    NotificationCenter::defaultCenter().post(kSoundDidFinishPlayingNotification, shared_from_this());
    if (hold_) {
        DispatchQueue::main().async([hold = std::move(hold_)] {});
    }
}

void Sound::abandon() {
    if (player_) {
        player_->stop();
    }
    progressTimer_.reset();
    hold_.reset();
}

}  // namespace quelto
