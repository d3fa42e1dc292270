#pragma once
// The discover lists, as far as the shell needs them: the clean-up at logout.

namespace quelto {

class QVDiscoversManager {
public:
    static QVDiscoversManager& sharedInstance();

    // Keeps no state: only logs.
    void clean();
};

}  // namespace quelto
