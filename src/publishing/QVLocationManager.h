#pragma once
// The user's location, as far as the shell needs it: the map service started with the key of
// the deployment, and the one-shot upload of the current city.

namespace quelto {

class QVLocationManager {
public:
    static QVLocationManager& sharedInstance();

    // The production key when the API base URL is production's, else the test key.
    void startBaiduMap();
    // Sends the current city when a fix is found; no location source exists on this device,
    // so nothing is sent.
    void getAndUploadLocation();
};

}  // namespace quelto
