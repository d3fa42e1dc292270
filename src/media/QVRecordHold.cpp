/*
 * Runs one press-and-hold recording from overlay to finished file. begin() puts up the overlay,
 * points the shared recorder's handles at this hold and starts it; end() takes the overlay down
 * and stops it. The result comes back through the handles, where needSendFile_ decides between
 * handing the path over and deleting it. recording_ tells the destructor whether the shared
 * recorder is still working for this hold.
 */
#include "media/QVRecordHold.h"

#include <filesystem>
#include <system_error>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "media/AudioManager.h"
#include "media/QVAudioHUD.h"
#include "ui/ProgressHUD.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

constexpr double kRecordHoldHUDSide = 100;
constexpr UIColor kRecordHoldCancelColor = UIColor::fromRGB(241, 122, 93);

// The note and the recording it was made from beside it.
void removeHeldRecording(const std::string& path) {
    // The error_code overloads report failure without throwing, so a file that is already gone
    // does no harm here. For a path ending in note.amr the second call removes note.wav in the
    // same folder.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(std::filesystem::path(path).replace_extension(".wav"), ignored);
}

}  // namespace

QVRecordHold::QVRecordHold(std::int32_t limitSeconds, Kept kept, TimeLimit timeLimit)
    : limitSeconds_(limitSeconds), kept_(std::move(kept)), timeLimit_(std::move(timeLimit)) {}

// A recording still going is stopped; nobody is left to keep it, so its file is deleted.
QVRecordHold::~QVRecordHold() {
    hideRecordHUD();
    // The recorder is shared, so a hold whose recording has ended must not stop one that another
    // hold has started since. By the time this runs the weak pointers in the handles no longer
    // lock, which sends the stop handle down its deleting branch.
    if (recording_) {
        AudioManager::sharedInstance().stopRecord();
    }
}

void QVRecordHold::begin() {
    showRecordHUD();
    // The handles go in before the start, so what the recorder reports about this recording
    // reaches this hold and not the one before it.
    installRecordHandles();
    recording_ = AudioManager::sharedInstance().startRecord(limitSeconds_);
    if (!recording_) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("RECORD_ERROR_OCCUR"));
    }
    needSendFile_ = true;
}

void QVRecordHold::fingerLeft() {
    setHint("RECORD_COMMENT_AUDIO_BTN_CANCEL", true);
    needSendFile_ = false;
}

void QVRecordHold::fingerReturned() {
    setHint("RECORD_COMMENT_AUDIO_BTN_MOVE_CANCEL", false);
    needSendFile_ = true;
}

void QVRecordHold::end() {
    hideRecordHUD();
    AudioManager::sharedInstance().stopRecord();
}

void QVRecordHold::setHint(const char* key, bool cancelling) {
    // There is no overlay when no key window was found or after it was hidden; the finger's moves
    // still set the keep flag then.
    if (!recordProgressHUD_) {
        return;
    }
    recordProgressHUD_->labelText = NSLocalizedString(key);
    recordProgressHUD_->labelBackgroundColor = cancelling ? kRecordHoldCancelColor : UIColor::clearColor();
    recordProgressHUD_->setNeedsLayout();
}

void QVRecordHold::showRecordHUD() {
    // Takes down an overlay left by an earlier begin(), which would otherwise stay on the window
    // with no pointer left to hide it.
    hideRecordHUD();
    UIWindow* window = UIWindow::keyWindow();
    if (!window) {
        return;
    }
    recordProgressHUD_ = ProgressHUD::showHUDAddedTo(window, true);
    audioHUDView_ = std::make_shared<QVAudioHUD>(CGRectMake(0, 0, kRecordHoldHUDSide, kRecordHoldHUDSide));
    recordProgressHUD_->mode = ProgressHUDMode::CustomView;
    recordProgressHUD_->setCustomView(audioHUDView_);
    recordProgressHUD_->color = UIColor::fromRGB(178, 178, 178, 0.5);
    recordProgressHUD_->opacity = 0.5;
    recordProgressHUD_->labelCornerRadius = 3;
    setHint("RECORD_COMMENT_AUDIO_BTN_MOVE_CANCEL", false);
}

void QVRecordHold::hideRecordHUD() {
    if (recordProgressHUD_) {
        recordProgressHUD_->hide(true);
        // Only the overlay pointer is dropped; audioHUDView_ keeps the last level view until the
        // next overlay replaces it.
        recordProgressHUD_.reset();
    }
}

void QVRecordHold::installRecordHandles() {
    AudioManager& recorder = AudioManager::sharedInstance();
    const std::weak_ptr<QVRecordHold> weak = weak_from_this();
    recorder.setRecordErrorHandle([weak](std::int32_t kind) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->recording_ = false;
        self->needSendFile_ = false;
        const char* title = kind == AudioManager::kRecordErrorTooShort ? "RECORD_ERROR_SHORT" : "RECORD_ERROR_OCCUR";
        QVUtils::showAlertInView(NSLocalizedString(title), "", UIWindow::keyWindow());
    });
    recorder.setRecordStopHandle([weak](const std::string& path) {
        const auto self = weak.lock();
        // The lock holds the object for the whole call, so kept_ may let go of the owner's
        // reference without destroying the hold under it.
        if (self) {
            self->recording_ = false;
        }
        if (self && self->needSendFile_ && self->kept_) {
            self->kept_(path);
        } else {
            removeHeldRecording(path);
        }
    });
    recorder.setRecordTimeLimitHandle([weak] {
        const auto self = weak.lock();
        if (self && self->timeLimit_) {
            self->timeLimit_();
        } else {
            AudioManager::sharedInstance().stopRecord();
        }
    });
}

}  // namespace quelto
