/*
 * Keeps playing sounds in current_ and one track in currentMusic_, each paired with an observer of
 * its finish notification, so that a sound ending by itself leaves the deck through forget or
 * forgetMusic. Explicit stops end the sound and drop the same state themselves. The overloads that
 * take a name find the sounds and pass them to the pointer versions, and start and end hold the
 * fading that sounds and music share.
 */
#include "media/ChimeDeck.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ranges>
#include <system_error>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "media/Sound.h"
#include "services/AVAudioSession.h"

namespace quelto {
namespace {

// The first file of the resource folder with one of the sound types, in the order of the types.
std::optional<std::filesystem::path> firstBundleSound() {
    // Sorted because directory order is unspecified. The type decides before the name: b.caf is
    // chosen over a.mp3, and a.caf over b.caf. Extensions compare exactly, so .CAF does not match.
    // A folder that cannot be opened gives no sound.
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Bundle::resourcePath(), error)) {
        if (entry.is_regular_file(error)) {
            files.push_back(entry.path());
        }
    }
    std::ranges::sort(files);
    for (const char* type : {".caf", ".m4a", ".mp4", ".mp3", ".wav", ".aif"}) {
        const auto found = std::ranges::find_if(files, [type](const auto& file) { return file.extension() == type; });
        if (found != files.end()) {
            return *found;
        }
    }
    return std::nullopt;
}

}  // namespace

ChimeDeck& ChimeDeck::sharedManager() { return AppContext::current().shared<ChimeDeck>(); }

ChimeDeck::~ChimeDeck() {
    // Each observer is released before its sound is abandoned, so no finish report can reach
    // forget while current_ is being walked.
    for (Current& current : current_) {
        current.finished.reset();
        current.sound->abandon();
    }
    musicFinished_.reset();
    if (currentMusic_) {
        currentMusic_->abandon();
    }
}

void ChimeDeck::setAllowsBackgroundMusic(bool allows) {
    // An unchanged value returns early and so does not overwrite a session category set elsewhere,
    // such as Playback in AudioManager::startPlaying.
    if (allows == allowsBackgroundMusic_) {
        return;
    }
    allowsBackgroundMusic_ = allows;
    AVAudioSession::sharedInstance().setCategory(allows ? AVAudioSession::Category::Ambient
                                                        : AVAudioSession::Category::SoloAmbient);
}

void ChimeDeck::setSoundVolume(float volume) {
    soundVolume_ = volume;
    for (const Current& current : current_) {
        current.sound->setVolume(volume);
    }
}

void ChimeDeck::setMusicVolume(float volume) {
    musicVolume_ = volume;
    if (currentMusic_) {
        currentMusic_->setVolume(volume);
    }
}

void ChimeDeck::prepareToPlay() {
    if (const auto sound = firstBundleSound()) {
        prepareToPlayWithSound(sound->string());
    } else {
        debugLog(kNoBundleSoundMessage);
    }
}

void ChimeDeck::prepareToPlayWithSound(const std::shared_ptr<Sound>& sound) {
    if (sound) {
        sound->prepareToPlay();
    }
}

void ChimeDeck::prepareToPlayWithSound(const std::string& name) { prepareToPlayWithSound(Sound::soundNamed(name)); }

void ChimeDeck::start(Sound& sound, bool looping, float volume, bool fadeIn, double fadeSeconds) {
    sound.setLooping(looping);
    // Set before play, so a fading sound starts at 0 and is not heard at full volume first.
    sound.setVolume(fadeIn ? 0.0f : volume);
    sound.play();
    if (fadeIn) {
        sound.fadeTo(volume, fadeSeconds);
    }
}

void ChimeDeck::end(Sound& sound, bool fadeOut, double fadeSeconds) {
    if (fadeOut) {
        sound.fadeOut(fadeSeconds);
    } else {
        sound.stop();
    }
}

void ChimeDeck::playSound(const std::shared_ptr<Sound>& given, bool looping, bool fadeIn) {
    // Held here: a sound that cannot play is forgotten while it starts.
    const std::shared_ptr<Sound> sound = given;
    if (!sound) {
        return;
    }
    // A sound already in the deck keeps its one entry and observer and is only started again with
    // the new settings.
    const bool known = std::ranges::any_of(current_, [&](const Current& current) { return current.sound == sound; });
    if (!known) {
        const Sound* key = sound.get();
        // The observer is in place before start, because a sound that cannot play reports its end
        // during it. The callback holds a bare pointer, so it does not keep the sound alive.
        current_.push_back(Current{sound, NotificationCenter::defaultCenter().addObserver(
                                              Sound::kSoundDidFinishPlayingNotification, key,
                                              [this, key](const Notification&) { forget(key); })});
    }
    start(*sound, looping, soundVolume_, fadeIn, soundFadeDuration_);
}

void ChimeDeck::playSound(const std::string& name, bool looping, bool fadeIn) {
    playSound(Sound::soundNamed(name), looping, fadeIn);
}

void ChimeDeck::forget(const Sound* sound) {
    const auto found = std::ranges::find_if(current_, [&](const Current& current) { return current.sound.get() == sound; });
    if (found != current_.end()) {
        // Keep the entry alive until the observer that is running has returned.
        Current leaving = std::move(*found);
        current_.erase(found);
    }
}

void ChimeDeck::stopSound(const std::shared_ptr<Sound>& given, bool fadeOut) {
    // The copy keeps the sound alive when forget drops the deck's entry. If the stop itself
    // reports the end, the observer has already removed the entry and the forget below finds
    // nothing.
    const std::shared_ptr<Sound> sound = given;
    if (!sound) {
        return;
    }
    end(*sound, fadeOut, soundFadeDuration_);
    forget(sound.get());
}

void ChimeDeck::stopSound(const std::string& name, bool fadeOut) {
    // A plain "bell" gets the default extension, while "bell.mp3" stays as it is, and so does
    // "chime.v2", since .v2 counts as an extension.
    std::filesystem::path wanted = name;
    if (!wanted.has_extension()) {
        wanted += Sound::kDefaultExtension;
    }
    for (const auto& sound : currentSounds()) {
        if (sound->name() == wanted.string() || sound->URL() == wanted.string()) {
            stopSound(sound, fadeOut);
        }
    }
}

void ChimeDeck::stopAllSounds(bool fadeOut) {
    // Walks a copy, since each stopSound erases its entry from current_.
    const std::vector<std::shared_ptr<Sound>> stopping = currentSounds();
    for (const auto& sound : std::views::reverse(stopping)) {
        stopSound(sound, fadeOut);
    }
}

std::vector<std::shared_ptr<Sound>> ChimeDeck::currentSounds() const {
    std::vector<std::shared_ptr<Sound>> sounds;
    for (const Current& current : current_) {
        sounds.push_back(current.sound);
    }
    return sounds;
}

void ChimeDeck::playMusic(const std::shared_ptr<Sound>& given, bool looping, bool fadeIn) {
    const std::shared_ptr<Sound> music = given;
    // Tracks are compared by URL, so another Sound object for the same file neither restarts the
    // track nor applies new looping or fade settings.
    if (!music || (currentMusic_ && currentMusic_->URL() == music->URL())) {
        return;
    }
    if (currentMusic_) {
        // The old observer goes first, so the end of the outgoing track cannot clear the state
        // while the new one takes over. The outgoing track fades even when fadeIn is false.
        musicFinished_.reset();
        end(*currentMusic_, true, musicFadeDuration_);
    }
    currentMusic_ = music;
    const Sound* key = music.get();
    musicFinished_ = NotificationCenter::defaultCenter().addObserver(
        Sound::kSoundDidFinishPlayingNotification, key, [this, key](const Notification&) { forgetMusic(key); });
    start(*music, looping, musicVolume_, fadeIn, musicFadeDuration_);
}

void ChimeDeck::playMusic(const std::string& name, bool looping, bool fadeIn) {
    playMusic(Sound::soundNamed(name), looping, fadeIn);
}

void ChimeDeck::forgetMusic(const Sound* music) {
    // A report from a track that is no longer current changes nothing.
    if (currentMusic_.get() == music) {
        // Let go after the observer that is running has returned.
        const std::shared_ptr<Sound> leaving = std::move(currentMusic_);
        currentMusic_.reset();
        ObserverToken finished = std::move(musicFinished_);
    }
}

void ChimeDeck::stopMusic(bool fadeOut) {
    if (!currentMusic_) {
        return;
    }
    musicFinished_.reset();
    // currentMusic_ is emptied before the track is ended, so code that runs during the end already
    // sees no music playing.
    const std::shared_ptr<Sound> music = std::move(currentMusic_);
    currentMusic_.reset();
    end(*music, fadeOut, musicFadeDuration_);
}

}  // namespace quelto
