#pragma once
// The microphone of the headless device: a script of 8 kHz samples by index, silence unless
// set. The recorder reads it as time passes on the context's clock. Tests and the app set the
// script; main thread only. One per application context.

#include <cstdint>
#include <functional>

namespace quelto {

class AudioInputSource {
public:
    using Script = std::function<std::int16_t(std::uint64_t index)>;

    static AudioInputSource& sharedInstance();

    void setScript(Script script) { script_ = std::move(script); }
    std::int16_t sample(std::uint64_t index) const { return script_ ? script_(index) : 0; }

    // A sine of `hertz` at `amplitude` (0 to 1 of full scale).
    static Script tone(double hertz, double amplitude);

private:
    Script script_;
};

}  // namespace quelto
