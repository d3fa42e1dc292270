#pragma once
// The home tab's data, as far as the shell needs it: the clean-up at logout.

namespace quelto {

class HomePageManager {
public:
    static HomePageManager& sharedInstance();

    // Drops the home data.
    void clean();
};

}  // namespace quelto
