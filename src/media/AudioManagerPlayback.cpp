/*
 * Finds or makes a WAV for a clip, starts it as a sound, and turns what the sound and the
 * downloader report into broadcasts. playAudio takes a local copy first, then a WAV left by an
 * earlier download, and else starts a download, whose end converts the file and calls playAudio
 * again. Both playing routes meet in startPlaying. playRequest_, raised by stopAudio, marks a
 * pending conversion as outdated, and playList_ links a downloader key back to its clip.
 */
#include <system_error>

#include "core/GlobalData.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "media/AFAudioRouter.h"
#include "media/AMRConverter.h"
#include "media/AudioFilePaths.h"
#include "media/AudioManager.h"
#include "media/ChimeDeck.h"
#include "media/QVMediaFile.h"
#include "media/Sound.h"
#include "services/AVAudioSession.h"
#include "services/FileDownloader.h"
#include "services/UIApplication.h"

namespace quelto {
namespace {

// The error is tested as well because file_size returns the largest possible number on failure,
// which would pass as content. An empty WAV counts as missing, so playAudio converts the clip
// again.
bool hasContent(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

bool exists(const std::optional<std::filesystem::path>& path) {
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error);
}

void removeVoiceFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

void AudioManager::post(const char* name, const std::shared_ptr<QVMediaFile>& media) const {
    NotificationCenter::defaultCenter().post(name, media);
}

// A clip without an id matches nothing, not even itself.
bool AudioManager::sameClip(const QVMediaFile& a, const QVMediaFile& b) { return a.id && b.id && *a.id == *b.id; }

void AudioManager::playAudio(const std::shared_ptr<QVMediaFile>& media) {
    // The stop comes before currentMedia_ changes, so an end reported during the stop still names
    // the earlier clip. A null clip amounts to a plain stop.
    stopAudio();
    if (!media) {
        return;
    }
    currentMedia_ = media;
    // A local copy counts only inside the app's own voice folders: the path may have come
    // from someone else's message.
    const std::optional<std::filesystem::path> local =
        media->localURL ? AudioFilePaths::insideMediaFolders(*media->localURL) : std::nullopt;
    if (exists(local)) {
        const std::filesystem::path wav = AudioFilePaths::wavPathFor(*local);
        if (hasContent(wav)) {
            startPlaying(media, wav);
            return;
        }
        // Capturing `this` bare works because convertThen calls back only after checking that the
        // manager lives and playRequest_ is unchanged.
        convertThen(*local, wav, [this, media, wav](bool converted) {
            if (converted) {
                startPlaying(media, wav);
            } else {
                post(kPlayError, media);
            }
        });
        return;
    }
    // Only the WAV is looked for here, since downloadDidFinish removes the downloaded AMR once it
    // is converted.
    std::optional<std::filesystem::path> downloaded;
    if (media->url) {
        if (const auto file = AudioFilePaths::downloadPath(*media->url)) {
            downloaded = AudioFilePaths::wavPathFor(*file);
        }
    }
    if (exists(downloaded)) {
        startPlaying(media, *downloaded);
    } else if (media->url) {
        startDownload(media);
        addToPlayList(media);
    } else {
        // Neither a copy nor an address: nothing will ever play.
        post(kPlayError, media);
    }
}

void AudioManager::startPlaying(const std::shared_ptr<QVMediaFile>& media, const std::filesystem::path& wav) {
    AVAudioSession::sharedInstance().setCategory(AVAudioSession::Category::Playback);
    AFAudioRouter::initAudioSessionRouting();
    AFAudioRouter::forceOutputToBuiltInSpeakers();
    playFile(wav);
    addToPlayList(media);
}

void AudioManager::convertThen(const std::filesystem::path& amr, const std::filesystem::path& wav,
                               std::function<void(bool converted)> then) {
    if (!conversionQueue_) {
        conversionQueue_ = DispatchQueue::createSerial("com.quelto.voice");
    }
    // Noted now and compared on the main thread after the conversion. If playRequest_ is 5 here
    // and a stop meanwhile makes it 6, the two differ and `then` is not called.
    const std::weak_ptr<AudioManager*> alive = alive_;
    const std::uint64_t request = playRequest_;
    const std::uint64_t session = GlobalData::sharedInstance().signInSession();
    // `mutable` lets the inner capture move `then` out; in a const closure std::move would copy
    // it, and the copy left behind would be destroyed on the conversion queue.
    conversionQueue_->async([amr, wav, alive, request, session, then = std::move(then)]() mutable {
        const bool converted = AMRConverter::decodeAMRFileToWAVEFile(amr, wav);
        // `then` holds the clip, which is let go on the main thread only.
        DispatchQueue::main().async([amr, converted, alive, request, session, then = std::move(then)] {
            const auto self = alive.lock();
            if (!self) {
                return;
            }
            if ((*self)->playRequest_ != request || GlobalData::sharedInstance().signInSession() != session) {
                debugLog("voice conversion of ", amr.filename().string(),
                         " dropped: a newer play, a stop or a sign-out came first");
                return;
            }
            then(converted);
        });
    });
}

// The handlers hold the manager weakly, since the sound may outlive it. They read currentMedia_
// when they run, not when they are set, so playAudio must set it before the sound starts.
void AudioManager::playFile(const std::filesystem::path& wav) {
    const std::weak_ptr<AudioManager*> alive = alive_;
    const auto manager = [alive]() -> AudioManager* {
        const auto self = alive.lock();
        return self ? *self : nullptr;
    };
    const std::shared_ptr<Sound> sound = Sound::soundWithContentsOfFile(wav.string());
    sound->setStartHandler([manager] {
        if (AudioManager* self = manager()) {
            self->post(kPlayStart, self->currentMedia_);
        }
    });
    sound->setProgressHandler([manager](double fraction) {
        if (AudioManager* self = manager(); self && self->currentMedia_) {
            self->currentMedia_->progress = fraction;
            self->post(kPlayProgress, self->currentMedia_);
        }
    });
    // The flag is ignored: a clip that finished and one that could not play both end in kPlayStop.
    sound->setCompletionHandler([manager](bool) {
        if (AudioManager* self = manager()) {
            UIApplication::sharedApplication().setIdleTimerDisabled(false);
            self->post(kPlayStop, self->currentMedia_);
        }
    });
    // Before playing: a sound that cannot play ends inside playSound and allows it again.
    UIApplication::sharedApplication().setIdleTimerDisabled(true);
    ChimeDeck::sharedManager().playSound(sound);
}

void AudioManager::stopAudio() {
    // Raised even when the play list is empty: a local clip still being converted is not in the
    // list yet, and this number is what makes its result be dropped.
    ++playRequest_;
    const std::vector<std::shared_ptr<QVMediaFile>> stopping = std::move(playList_);
    playList_.clear();
    for (const auto& media : stopping) {
        if (media->downloadUUID) {
            downloader_->cancel(*media->downloadUUID);
        }
        ChimeDeck::sharedManager().stopAllSounds();
    }
    UIApplication::sharedApplication().setIdleTimerDisabled(false);
}

// A clip with an id is kept once, and the list holds at most two: adding C to A and B makes three,
// so A, the oldest, is dropped.
void AudioManager::addToPlayList(const std::shared_ptr<QVMediaFile>& media) {
    for (const auto& entry : playList_) {
        if (sameClip(*entry, *media)) {
            return;
        }
    }
    playList_.push_back(media);
    if (playList_.size() > 2) {
        playList_.erase(playList_.begin());
    }
}

void AudioManager::startDownload(const std::shared_ptr<QVMediaFile>& media) {
    const std::string& url = *media->url;
    // The address doubles as the download key, which stopAudio hands to cancel and playListEntry
    // compares.
    media->downloadUUID = url;
    downloader_->download(url, AudioFilePaths::downloadPath(url), url, this);
}

// Searched from the newest, so of two clips sharing an address the later one gets the reports. An
// unset downloadUUID equals no key.
std::shared_ptr<QVMediaFile> AudioManager::playListEntry(const std::string& key) const {
    for (auto entry = playList_.rbegin(); entry != playList_.rend(); ++entry) {
        if ((*entry)->downloadUUID == key) {
            return *entry;
        }
    }
    return nullptr;
}

void AudioManager::downloadDidReceiveFirstResponse(const std::string& key) {
    debugLog("didReceiveFirstResponse");
    post(kDownloadStart, playListEntry(key));
}

void AudioManager::downloadDidReceiveData(const std::string& key, float fraction) {
    debugLog("didReceiveData-- ", fraction);
    const std::shared_ptr<QVMediaFile> media = playListEntry(key);
    if (media) {
        media->progress = fraction;
    }
    post(kDownloadProgress, media);
}

void AudioManager::downloadDidStopWithError(const std::string& key) {
    debugLog("didStopWithError");
    post(kDownloadError, playListEntry(key));
}

void AudioManager::downloadDidFinish(const std::string& key, bool success, const std::filesystem::path& path) {
    const std::shared_ptr<QVMediaFile> media = playListEntry(key);
    // No entry means the clip has left the list, for instance through a stop, so nothing is
    // converted or broadcast.
    if (!media) {
        return;
    }
    if (!success) {
        post(kDownloadError, media);
        return;
    }
    convertThen(path, AudioFilePaths::wavPathFor(path), [this, media, path](bool converted) {
        if (!converted) {
            post(kDownloadError, media);
            return;
        }
        // The AMR goes only after a successful conversion, when the WAV can take its place. The
        // captured clip stays alive while playAudio empties the play list.
        removeVoiceFile(path);
        playAudio(media);
        post(kDownloadStop, media);
    });
}

}  // namespace quelto
