#pragma once
// The comments being sent, as far as the shell needs them: the clean-up at logout.

namespace quelto {

class QVCommentManager {
public:
    static QVCommentManager& sharedInstance();

    // Forgets the comments being sent or failed.
    void clean();
};

}  // namespace quelto
