#pragma once
// The new-likes and new-comments notices. The people manager calls it when a friend's profile
// changes, so the notices show the new names and pictures.
//
// The notice lists arrive with the notice screens; until then nothing is cached, and the two
// updates have nothing to merge into.

namespace quelto {

class LikeCommentManager {
public:
    static LikeCommentManager& sharedInstance();

    // Merges the signed-in user's or the friend's current profile into the people the cached
    // new-likes notices show (the liker, the liked post's author). Runs on the calling thread.
    void updateLikeAtomsAuthorAsyncWithContacts();
    // The same for the cached new-comments notices.
    void updateCommentAtomsAuthorAsyncWithContacts();
};

}  // namespace quelto
