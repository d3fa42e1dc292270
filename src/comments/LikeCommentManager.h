#pragma once
// The likes and comments of the user's posts, as far as the shell needs them: the two unread
// flags behind the messages red point, and the clean-up at logout.

#include <cstdint>

#include "foundation/Observable.h"

namespace quelto {

class LikeCommentManager {
public:
    static LikeCommentManager& sharedInstance();

    Observable<std::int64_t> unReadLikesCount{0};
    Observable<std::int64_t> unReadCommentsCount{0};

    void clean();
};

}  // namespace quelto
