#pragma once
// Stand-in for the map service: started once with its key, and told when the app leaves and
// re-enters the foreground. One per application context; main thread only.

#include <string>

namespace quelto {

class MapService {
public:
    static MapService& sharedInstance();

    // False, and not started, without a key.
    bool start(const std::string& key);
    bool isStarted() const { return started_; }

    void onPause() { inForeground_ = false; }
    void onResume() { inForeground_ = true; }
    bool isInForeground() const { return inForeground_; }

private:
    bool started_ = false;
    bool inForeground_ = true;
};

}  // namespace quelto
