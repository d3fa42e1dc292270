/*
 * Records a voice clip to WAV, meters it while it runs and hands it over as AMR. startRecord makes
 * the recorder and two repeating timers, one for the volume and one for the time limit. The end
 * arrives through the recorder's delegate calls, where the clip is measured, converted and passed
 * to the stop handle, or an error kind goes to the error handle. Handles are called last on each
 * path, since they may start the next recording and so replace the recorder.
 */
#include "media/AudioManager.h"

#include <cmath>
#include <system_error>

#include "core/AppSettings.h"
#include "foundation/AppContext.h"
#include "foundation/Timer.h"
#include "media/AFAudioRouter.h"
#include "media/AMRConverter.h"
#include "media/AudioFilePaths.h"
#include "media/Sound.h"
#include "services/AVAudioRecorder.h"
#include "services/AVAudioSession.h"
#include "services/FileDownloader.h"

namespace quelto {
namespace {

// The platform takes timer intervals in single precision.
const Duration kVolumeInterval =
    std::chrono::duration_cast<Duration>(std::chrono::duration<double>(static_cast<double>(0.02f)));
constexpr Duration kLimitInterval = std::chrono::seconds{1};
constexpr double kShortestRecording = 1.0;  // seconds
constexpr double kPeakWeight = 0.8;

void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

AudioManager& AudioManager::sharedInstance() { return AppContext::current().shared<AudioManager>(); }

AudioManager::AudioManager()
    : downloader_(std::make_unique<FileDownloader>()), alive_(std::make_shared<AudioManager*>(this)) {
    // Clips may come from the API's own server, whose CA the settings name.
    downloader_->setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
    // The order counts: the first routing call in a context replaces this category with
    // play-and-record, while a later one leaves Playback in place and only sets the speaker.
    AVAudioSession::sharedInstance().setCategory(AVAudioSession::Category::Playback);
    AFAudioRouter::initAudioSessionRouting();
    AFAudioRouter::forceOutputToBuiltInSpeakers();
}

AudioManager::~AudioManager() = default;

bool AudioManager::startRecord(std::int32_t seconds) {
    stopAudio();
    recordTimeLimit_ = seconds;
    recordTimeProgress_ = 0;
    // Must come before recorder_ is reset below, as volumeTick uses the recorder without a null
    // test.
    dropRecordTimers();
    const auto path = AudioFilePaths::newRecordPath();
    recorder_.reset();
    if (!path) {
        return false;
    }
    std::string error;
    recorder_ = AVAudioRecorder::create(*path, AVAudioRecorderSettings{}, &error);
    if (!recorder_) {
        return false;
    }
    recorder_->setDelegate(this);
    recorder_->setMeteringEnabled(true);
    if (!recorder_->prepareToRecord()) {
        return false;
    }
    AVAudioSession& session = AVAudioSession::sharedInstance();
    session.setCategory(AVAudioSession::Category::Record);
    session.setActive(true);
    if (recorder_->record()) {
        volumeTimer_ = Timer::scheduled(kVolumeInterval, true, [this] { volumeTick(); });
        limitTimer_ = Timer::scheduled(kLimitInterval, true, [this] { limitTick(); });
        // Fired by hand so that the first level and the first count do not wait for a full
        // interval.
        volumeTimer_->fire();
        limitTimer_->fire();
    }
    return recorder_->record();
}

bool AudioManager::isRecording() const { return recorder_ && recorder_->isRecording(); }

void AudioManager::volumeTick() {
    recorder_->updateMeters();
    const double peak = recorder_->peakPowerForChannel(0);
    const double average = recorder_->averagePowerForChannel(0);
    // Turns decibels into linear amplitude, 10^(dB/20), and blends the two: a peak of -20 gives
    // 0.1 and an average of -40 gives 0.01, so the volume is 0.8 * 0.1 + 0.2 * 0.01 = 0.082.
    recordVolume.set(kPeakWeight * std::pow(10.0, 0.05 * peak) + (1 - kPeakWeight) * std::pow(10.0, 0.05 * average));
}

void AudioManager::limitTick() {
    const std::int32_t old = recordTimeProgress_;
    recordTimeProgress_ = old + 1;
    // Tests the count from before this tick. With a limit of 60, the tick that finds 60 is the
    // 61st, and as the first is fired at the start, it falls about 60 s in. The handle is called
    // again at each later tick until the timers are dropped; this method does not stop the
    // recorder itself.
    if (old >= recordTimeLimit_ && recordTimeLimitHandle_) {
        recordTimeLimitHandle_();
    }
}

void AudioManager::stopRecord() {
    // The timers go first: the recorder reports the end before stop() returns, and the
    // handles may start the next recording.
    dropRecordTimers();
    if (recorder_ && recorder_->isRecording()) {
        recorder_->stop();
    }
}

void AudioManager::dropRecordTimers() {
    volumeTimer_.reset();
    limitTimer_.reset();
}

void AudioManager::recordErrorWith(std::int32_t kind) const {
    if (recordErrorHandle_) {
        recordErrorHandle_(kind);
    }
}

void AudioManager::audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) {
    if (!successfully) {
        failRecording();
        return;
    }
    const std::filesystem::path wav = recorder.url();
    // A clip of 0.9 s is deleted and reported under its own error kind; one of exactly 1.0 s goes
    // on to the conversion.
    if (Sound::soundWithContentsOfFile(wav.string())->duration() < kShortestRecording) {
        removeFile(wav);
        recordErrorWith(kRecordErrorTooShort);
        return;
    }
    std::filesystem::path amr = wav;
    amr.replace_extension(".amr");
    if (!AMRConverter::encodeWAVEFileToAMRFile(wav, amr)) {
        recordErrorWith(kRecordErrorOther);
        return;
    }
    if (recordStopHandle_) {
        recordStopHandle_(amr.string());
    }
}

void AudioManager::audioRecorderEncodeErrorDidOccur(AVAudioRecorder&) { failRecording(); }

void AudioManager::audioRecorderBeginInterruption(AVAudioRecorder&) { failRecording(); }

void AudioManager::failRecording() {
    dropRecordTimers();
    // The file goes before the handle runs: a handle that starts a new recording replaces
    // recorder_, whose url would then name the new clip.
    if (recorder_) {
        removeFile(recorder_->url());
    }
    recordErrorWith(kRecordErrorOther);
}

std::optional<std::string> AudioManager::generateNewAudioFilePath(const std::string& path) {
    return AudioFilePaths::rebaseRecordPath(path);
}

}  // namespace quelto
