#pragma once
// The one voice engine: records voice clips (8 kHz mono WAV, then AMR beside it) and plays
// clips one at a time, downloading a clip first when there is no local copy. Views follow
// playback only through the eight "_AMN_" broadcasts, whose object is the clip concerned
// (a std::shared_ptr<QVMediaFile>; the download ones may carry none).
//
// Main thread only: its timers, the recorder's and the downloader's reports and the sounds'
// handlers all run there. Turning a clip's AMR into the WAV it plays is the one exception: it
// runs on a serial queue of its own, one clip at a time, and the play goes on on the main
// thread only if no newer play or stop came meanwhile, the sign-in is the same and the manager
// still lives (else it is dropped, and logged). One per application context; the sounds it
// starts may outlive it, and their handlers then do nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Observable.h"
#include "services/AVAudioRecorderDelegate.h"
#include "services/FileDownloaderDelegate.h"

namespace quelto {

class AVAudioRecorder;
class DispatchQueue;
class FileDownloader;
class QVMediaFile;
class Timer;

class AudioManager : private AVAudioRecorderDelegate, private FileDownloaderDelegate {
public:
    static constexpr const char* kDownloadStart = "_AMN_DOWNLOAD_START_";
    static constexpr const char* kDownloadProgress = "_AMN_DOWNLOAD_PROGRESS_";
    static constexpr const char* kDownloadStop = "_AMN_DOWNLOAD_STOP_";
    static constexpr const char* kDownloadError = "_AMN_DOWNLOAD_ERROR_";
    static constexpr const char* kPlayStart = "_AMN_PLAY_START_";
    static constexpr const char* kPlayProgress = "_AMN_PLAY_PROGRESS_";
    static constexpr const char* kPlayStop = "_AMN_PLAY_STOP_";
    static constexpr const char* kPlayError = "_AMN_PLAY_ERROR_";

    // Error kinds given to the error handle.
    static constexpr std::int32_t kRecordErrorOther = 0;
    static constexpr std::int32_t kRecordErrorTooShort = 1;

    using RecordStopHandle = std::function<void(const std::string& amrPath)>;
    using RecordErrorHandle = std::function<void(std::int32_t kind)>;
    using RecordTimeLimitHandle = std::function<void()>;

    AudioManager();
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    static AudioManager& sharedInstance();

    // False when nothing records; otherwise the outcome arrives through the handles.
    bool startRecord(std::int32_t seconds);
    void stopRecord();
    bool isRecording() const;

    Observable<double> recordVolume{0.0};

    // An unset handle is simply not called.
    void setRecordStopHandle(RecordStopHandle handle) { recordStopHandle_ = std::move(handle); }
    void setRecordErrorHandle(RecordErrorHandle handle) { recordErrorHandle_ = std::move(handle); }
    void setRecordTimeLimitHandle(RecordTimeLimitHandle handle) { recordTimeLimitHandle_ = std::move(handle); }
    const RecordStopHandle& recordStopHandle() const { return recordStopHandle_; }
    const RecordErrorHandle& recordErrorHandle() const { return recordErrorHandle_; }
    const RecordTimeLimitHandle& recordTimeLimitHandle() const { return recordTimeLimitHandle_; }

    std::int32_t recordTimeLimit() const { return recordTimeLimit_; }
    std::int32_t recordTimeProgress() const { return recordTimeProgress_; }

    // Stops whatever plays or downloads, then plays the clip, downloading it first if needed.
    void playAudio(const std::shared_ptr<QVMediaFile>& media);
    // Stops playback and downloads and empties the play list.
    void stopAudio();
    const std::vector<std::shared_ptr<QVMediaFile>>& playList() const { return playList_; }
    const std::shared_ptr<QVMediaFile>& currentMedia() const { return currentMedia_; }
    // Whether two media files are the same clip: both have ids, equal as whole 64-bit numbers.
    static bool sameClip(const QVMediaFile& a, const QVMediaFile& b);

    // A stored recording path moved into the current documents folder; none when it does not
    // name a recording.
    static std::optional<std::string> generateNewAudioFilePath(const std::string& path);

private:
    // Recording.
    void volumeTick();
    void limitTick();
    void dropRecordTimers();
    void failRecording();
    void recordErrorWith(std::int32_t kind) const;
    void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder) override;
    void audioRecorderBeginInterruption(AVAudioRecorder& recorder) override;

    // Playback.
    void startPlaying(const std::shared_ptr<QVMediaFile>& media, const std::filesystem::path& wav);
    void playFile(const std::filesystem::path& wav);
    // Converts the AMR to the WAV off the main thread, then calls `then` on it with the outcome
    // unless the play it belongs to has been left behind.
    void convertThen(const std::filesystem::path& amr, const std::filesystem::path& wav,
                     std::function<void(bool converted)> then);
    void startDownload(const std::shared_ptr<QVMediaFile>& media);
    void addToPlayList(const std::shared_ptr<QVMediaFile>& media);
    std::shared_ptr<QVMediaFile> playListEntry(const std::string& key) const;
    void post(const char* name, const std::shared_ptr<QVMediaFile>& media) const;
    void downloadDidReceiveFirstResponse(const std::string& key) override;
    void downloadDidReceiveData(const std::string& key, float fraction) override;
    void downloadDidStopWithError(const std::string& key) override;
    void downloadDidFinish(const std::string& key, bool success, const std::filesystem::path& path) override;

    std::unique_ptr<AVAudioRecorder> recorder_;
    std::unique_ptr<Timer> volumeTimer_;
    std::unique_ptr<Timer> limitTimer_;
    std::int32_t recordTimeLimit_ = 0;
    std::int32_t recordTimeProgress_ = 0;
    RecordStopHandle recordStopHandle_;
    RecordErrorHandle recordErrorHandle_;
    RecordTimeLimitHandle recordTimeLimitHandle_;

    std::unique_ptr<FileDownloader> downloader_;
    std::shared_ptr<QVMediaFile> currentMedia_;
    std::vector<std::shared_ptr<QVMediaFile>> playList_;
    // Counts plays and stops, so a conversion can tell that a newer one came.
    std::uint64_t playRequest_ = 0;
    std::shared_ptr<DispatchQueue> conversionQueue_;
    // Lets the handlers of sounds that outlive this manager see that it is gone.
    std::shared_ptr<AudioManager*> alive_;
};

}  // namespace quelto
