#pragma once
// One hold of a record button, as the voice note of a chat or comment bar and the voice clip
// of a blog are recorded: the overlay on the window (the recorder's level, a hint to slide off
// to cancel, or on red that the note will be thrown away), the shared recorder started with a
// time limit and its three handles set afresh, and the keep flag that the finger's place sets.
//
// A finished recording reaches `kept` only when the finger was on the button when it ended;
// any other is deleted. A recording that fails, or ends too short, leaves no file (the
// recorder deletes it) and is told in a toast in the window. The time limit ends the hold as a
// lift would, through `timeLimit`. The handles hold the hold weakly; a hold that goes while
// recording stops the recorder, whose file is then deleted. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quelto {

class ProgressHUD;
class QVAudioHUD;

class QVRecordHold : public std::enable_shared_from_this<QVRecordHold> {
public:
    using Kept = std::function<void(const std::string& amrPath)>;
    using TimeLimit = std::function<void()>;

    QVRecordHold(std::int32_t limitSeconds, Kept kept, TimeLimit timeLimit);
    ~QVRecordHold();
    QVRecordHold(const QVRecordHold&) = delete;
    QVRecordHold& operator=(const QVRecordHold&) = delete;

    // The finger went down: the overlay with the keep hint, the recorder started. A recorder
    // that cannot start is told in a toast; the overlay stays until the finger is lifted.
    void begin();
    // The finger left the button, or came back onto it.
    void fingerLeft();
    void fingerReturned();
    // The finger was lifted, or the limit was reached: the overlay goes, the recorder stops.
    void end();

    bool needSendFile() const { return needSendFile_; }
    ProgressHUD* recordProgressHUD() const { return recordProgressHUD_.get(); }
    QVAudioHUD* audioHUDView() const { return audioHUDView_.get(); }

private:
    void showRecordHUD();
    void hideRecordHUD();
    void setHint(const char* key, bool cancelling);
    void installRecordHandles();

    const std::int32_t limitSeconds_;
    Kept kept_;
    TimeLimit timeLimit_;
    std::shared_ptr<ProgressHUD> recordProgressHUD_;
    std::shared_ptr<QVAudioHUD> audioHUDView_;
    bool needSendFile_ = false;
    bool recording_ = false;
};

}  // namespace quelto
