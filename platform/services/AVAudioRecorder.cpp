/*
 * Records by working out how many samples should exist by now and fetching the absent ones from
 * the shared input source. No timer drives it: samples reach the file when meters are updated, on
 * stop or on an interruption, all through catchUp(). written_ counts samples put in the file and
 * metered_ counts those already measured, both as indices from the start of the recording.
 * Stopping and interruption end alike, with a last catch-up, then the release of the file and the
 * observer, then a report to the delegate.
 */
#include "services/AVAudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "services/AVAudioRecorderDelegate.h"
#include "services/AVAudioSession.h"
#include "services/AudioInputSource.h"
#include "services/WaveFile.h"

namespace quelto {
namespace {

// The logarithm of 0 is not finite, so silence is answered directly. Full level 1.0 gives 0 dB and
// 0.5 gives about -6.
float decibels(double level) {
    return level > 0 ? std::max(AVAudioRecorder::kSilenceDecibels, static_cast<float>(20 * std::log10(level)))
                     : AVAudioRecorder::kSilenceDecibels;
}

}  // namespace

std::unique_ptr<AVAudioRecorder> AVAudioRecorder::create(const std::filesystem::path& path,
                                                         const AVAudioRecorderSettings& settings, std::string* error) {
    // A default-constructed settings object serves as the one accepted format, so changing those
    // defaults changes what is accepted here.
    const AVAudioRecorderSettings supported;
    if (settings.sampleRate != supported.sampleRate || settings.formatID != supported.formatID ||
        settings.bitDepth != supported.bitDepth || settings.numberOfChannels != supported.numberOfChannels) {
        if (error != nullptr) {
            *error = "unsupported recording format";
        }
        return nullptr;
    }
    return std::unique_ptr<AVAudioRecorder>(new AVAudioRecorder(path));
}

AVAudioRecorder::AVAudioRecorder(std::filesystem::path path) : path_(std::move(path)) {}

AVAudioRecorder::~AVAudioRecorder() = default;

bool AVAudioRecorder::prepareToRecord() {
    // A file already prepared is kept, so record() after prepareToRecord() goes on with the same
    // one. A new file starts both counters at 0, since they are indices into it.
    if (!file_) {
        file_ = WaveFile::create(path_);
        written_ = 0;
        metered_ = 0;
    }
    return file_ != nullptr;
}

bool AVAudioRecorder::record() {
    if (recording_) {
        return true;
    }
    if (!prepareToRecord()) {
        return false;
    }
    recording_ = true;
    start_ = AppContext::current().clock().uptime();
    interruption_ = NotificationCenter::defaultCenter().addObserver(
        AVAudioSession::kInterruptionNotification, [this](const Notification& notification) {
            const auto found = notification.userInfo.find(AVAudioSession::kInterruptionTypeKey);
            // The pointer form of any_cast gives null on a different type, so the value cast after
            // it cannot throw. Notifications without the key, or of a type other than Began, are
            // ignored.
            if (found != notification.userInfo.end() && std::any_cast<AVAudioSession::InterruptionType>(&found->second) &&
                std::any_cast<AVAudioSession::InterruptionType>(found->second) == AVAudioSession::InterruptionType::Began) {
                interrupted();
            }
        });
    return true;
}

bool AVAudioRecorder::catchUp() {
    if (!recording_ || !file_) {
        return true;
    }
    const Duration elapsed = AppContext::current().clock().uptime() - start_;
    // Counted from start_ and not from the previous call, so rounding down does not build up over
    // many calls. Half a second is 500000 microseconds and gives half of kSampleRate.
    const auto due = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * WaveFile::kSampleRate / 1000000);
    if (due <= written_) {
        return true;
    }
    const AudioInputSource& source = AudioInputSource::sharedInstance();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(due - written_));
    // Indices continue from written_, so successive calls take adjoining stretches with no gap or
    // repeat.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = source.sample(written_ + i);
    }
    written_ = due;
    return file_->append(samples.data(), samples.size());
}

void AVAudioRecorder::updateMeters() {
    catchUp();
    // Leaving when nothing is new keeps the last levels and avoids dividing by zero below. While
    // metering is off metered_ stays behind, so the first update after turning it on measures the
    // whole stretch since.
    if (!meteringEnabled_ || written_ == metered_) {
        return;
    }
    const AudioInputSource& source = AudioInputSource::sharedInstance();
    double peak = 0;
    double squares = 0;
    for (std::uint64_t index = metered_; index < written_; ++index) {
        // Dividing by 32768 maps 16-bit samples to 0 through 1, with -32768 giving exactly 1.0.
        // The levels come from asking the source again for the same indices that catchUp() wrote.
        const double level = std::abs(source.sample(index)) / 32768.0;
        peak = std::max(peak, level);
        squares += level * level;
    }
    peak_ = decibels(peak);
    // The average is the root of the mean square over the samples since the last metered update.
    average_ = decibels(std::sqrt(squares / static_cast<double>(written_ - metered_)));
    metered_ = written_;
}

float AVAudioRecorder::peakPowerForChannel(int channel) const { return channel == 0 ? peak_ : kSilenceDecibels; }

float AVAudioRecorder::averagePowerForChannel(int channel) const { return channel == 0 ? average_ : kSilenceDecibels; }

void AVAudioRecorder::stop() {
    if (!recording_) {
        return;
    }
    // Must precede finish(), which clears recording_ and file_; catchUp() would then return
    // without writing the last samples.
    const bool written = catchUp();
    // Done before the delegate is told, so the delegate finds the recording ended and the file
    // released.
    finish();
    if (delegate_ == nullptr) {
        return;
    }
    if (written) {
        delegate_->audioRecorderDidFinishRecording(*this, true);
    } else {
        delegate_->audioRecorderEncodeErrorDidOccur(*this);
    }
}

void AVAudioRecorder::finish() {
    recording_ = false;
    interruption_.reset();
    file_.reset();
}

// Reports the interruption alone; the delegate gets no finish call, and a later stop() does
// nothing because recording_ is already false.
void AVAudioRecorder::interrupted() {
    catchUp();
    finish();
    if (delegate_ != nullptr) {
        delegate_->audioRecorderBeginInterruption(*this);
    }
}

}  // namespace quelto
