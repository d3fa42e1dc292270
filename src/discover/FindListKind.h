#pragma once
// What tells the six discover lists apart: the kind of post, the relation key, the texts, the
// first page's path and, for the all-users lists, the send queue's posts of the kind in flight
// and the new-posts flag of the kind. Each list class holds one of these, as a constant.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Observable.h"

namespace quelto {

class QVPublishAtom;
class QVPublishAtomManger;
class QVPublishManager;

struct FindListTexts {
    const char* title;
    const char* emptyTitle;
    const char* emptyDescription;  // none in the show lists
};

struct FindListKind {
    // The kind of post listed.
    std::int32_t type;
    // One user's posts (`user` set by the opener) or everybody's.
    bool personal;
    // The all-users lists' key; a personal list adds "_" and the user's id.
    const char* relationKey;
    // The all-users lists' texts, and the personal lists' for the signed-in user.
    FindListTexts texts;
    // A personal list's texts for another user.
    FindListTexts otherTexts{};
    // A personal list's path for the signed-in user, when it has its own ("/vote/user/").
    const char* ownPath = nullptr;

    // The all-users lists: the send queue's posts of the kind (the banners), and the flag.
    std::vector<std::shared_ptr<QVPublishAtom>> (QVPublishManager::*postsInFlight)() const =
        nullptr;
    Observable<std::int64_t> QVPublishAtomManger::*newPostsFlag = nullptr;
    void (QVPublishAtomManger::*clearNewPostsFlag)() = nullptr;
};

}  // namespace quelto
