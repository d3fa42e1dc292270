#pragma once
// The new-likes and new-comments notices: the two unread counts behind the messages red point,
// the profile merge the people manager asks for when a friend's profile changes, and the
// clean-up at logout.
//
// The notice lists arrive with the notice screens; until then nothing is cached, and the two
// updates have nothing to merge into.

#include <cstdint>

#include "foundation/Observable.h"

namespace quelto {

class LikeCommentManager {
public:
    static LikeCommentManager& sharedInstance();

    Observable<std::int64_t> unReadLikesCount{0};
    Observable<std::int64_t> unReadCommentsCount{0};

    // The two flags (0 or 1), raised by the like and comment events.
    void updateUnReadLikes(std::int32_t value) { unReadLikesCount.set(value); }
    void updateUnReadComments(std::int32_t value) { unReadCommentsCount.set(value); }

    // Merges the signed-in user's or the friend's current profile into the people the cached
    // new-likes notices show (the liker, the liked post's author). Runs on the calling thread.
    void updateLikeAtomsAuthorAsyncWithContacts();
    // The same for the cached new-comments notices.
    void updateCommentAtomsAuthorAsyncWithContacts();

    void clean();
};

}  // namespace quelto
