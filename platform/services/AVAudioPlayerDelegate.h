#pragma once
// What a player reports to its delegate, on the main thread.

namespace quelto {

class AVAudioPlayer;

class AVAudioPlayerDelegate {
public:
    virtual ~AVAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) = 0;
};

}  // namespace quelto
