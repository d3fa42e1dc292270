#pragma once
// Stand-in for the device's audio recorder: records the context's AudioInputSource into a WAV
// file, as many samples as the context's clock says have passed, and meters them. Main thread
// only. The delegate is a plain pointer: its owner owns the recorder.
//
// Stopping reports the end to the delegate before stop() returns; an interruption of the audio
// session stops the recording, keeps the file as far as it got, and reports the interruption.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/Clock.h"
#include "foundation/ObserverToken.h"

namespace quelto {

class AVAudioRecorderDelegate;
class WaveFile;

struct AVAudioRecorderSettings {
    float sampleRate = 8000.0f;
    std::uint32_t formatID = 0x6C70636D;  // 'lpcm'
    int bitDepth = 16;
    int numberOfChannels = 1;
};

class AVAudioRecorder {
public:
    static constexpr float kSilenceDecibels = -160.0f;

    // None, with a reason in `error`, for settings other than the 8 kHz mono 16-bit PCM this
    // device records.
    static std::unique_ptr<AVAudioRecorder> create(const std::filesystem::path& path,
                                                   const AVAudioRecorderSettings& settings, std::string* error);
    ~AVAudioRecorder();
    AVAudioRecorder(const AVAudioRecorder&) = delete;
    AVAudioRecorder& operator=(const AVAudioRecorder&) = delete;

    const std::filesystem::path& url() const { return path_; }
    void setDelegate(AVAudioRecorderDelegate* delegate) { delegate_ = delegate; }
    void setMeteringEnabled(bool enabled) { meteringEnabled_ = enabled; }

    // Makes the file; false when it cannot.
    bool prepareToRecord();
    // True while recording; a stopped recorder records into a fresh file.
    bool record();
    bool isRecording() const { return recording_; }
    void stop();

    // The levels of the samples since the last update, in decibels of full scale.
    void updateMeters();
    float peakPowerForChannel(int channel) const;
    float averagePowerForChannel(int channel) const;

private:
    explicit AVAudioRecorder(std::filesystem::path path);
    // Writes the samples that the clock says were spoken since the last call.
    bool catchUp();
    void finish();
    void interrupted();

    std::filesystem::path path_;
    AVAudioRecorderDelegate* delegate_ = nullptr;
    bool meteringEnabled_ = false;
    bool recording_ = false;
    std::unique_ptr<WaveFile> file_;
    MonotonicTime start_{};
    std::uint64_t written_ = 0;
    std::uint64_t metered_ = 0;
    float peak_ = kSilenceDecibels;
    float average_ = kSilenceDecibels;
    ObserverToken interruption_;
};

}  // namespace quelto
