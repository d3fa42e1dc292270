#pragma once
// Sets the audio session up for voice through the loudspeaker. Class operations over the
// context's one audio session; the first-call set-up runs once per application context.
// Main thread only.

#include <string>

namespace quelto {

class AFAudioRouter {
public:
    AFAudioRouter() = default;

    // The first call: play-and-record to the speaker, mixing with other apps, activated. Every
    // call: the output overridden to the speaker.
    static void initAudioSessionRouting();
    static void forceOutputToBuiltInSpeakers();
    static void switchToDefaultHardware();
    static std::string getAudioSessionInput();
    static std::string getAudioSessionOutput();
    // "None" (and a log line) when there is no route.
    static std::string getAudioSessionRoute();

private:
    bool initialised_ = false;
};

}  // namespace quelto
