#pragma once
// What a recorder reports to its delegate, on the main thread.

namespace quelto {

class AVAudioRecorder;

class AVAudioRecorderDelegate {
public:
    virtual ~AVAudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) = 0;
    virtual void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder) = 0;
    virtual void audioRecorderBeginInterruption(AVAudioRecorder& recorder) = 0;
};

}  // namespace quelto
