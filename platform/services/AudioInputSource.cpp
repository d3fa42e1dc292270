/*
 * Supplies the context's shared input and builds sine scripts for it.
 */
#include "services/AudioInputSource.h"

#include <cmath>
#include <numbers>

#include "foundation/AppContext.h"
#include "services/WaveFile.h"

namespace quelto {

AudioInputSource& AudioInputSource::sharedInstance() { return AppContext::current().shared<AudioInputSource>(); }

AudioInputSource::Script AudioInputSource::tone(double hertz, double amplitude) {
    return [hertz, amplitude](std::uint64_t index) {
        const double t = static_cast<double>(index) / WaveFile::kSampleRate;
        // The factor 32767 keeps full amplitude within 16 bits: 1000 Hz at amplitude 1 gives 32767
        // at index 2, a quarter period in.
        return static_cast<std::int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * std::numbers::pi * hertz * t)));
    };
}

}  // namespace quelto
