/*
 * Sorts a person into one kind by a chain of tests and maps that kind to a fixed row of what the
 * page shows. The tests read the signed-in user and the friend list afresh on each call, so a kind
 * is good only until one of them, or the person's record, changes.
 */
#include "profile/HomePageRelation.h"

#include "core/GlobalData.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

constexpr std::int32_t kOfficialAccountRole = 1;
constexpr std::int32_t kPersonRole = 0;

// A record without a role counts as an ordinary person.
bool isOfficialAccount(const QVUser& user) { return user.role.value_or(kPersonRole) == kOfficialAccountRole; }

}  // namespace

bool HomePageRelation::isSignedInUser(const QVUser& user) {
    return !user.isResetUser() && user.id == GlobalData::sharedInstance().user()->id;
}

bool HomePageRelation::showsOfficialLine(const QVUser& user) {
    return !isSignedInUser(user) && isOfficialAccount(user);
}

HomePageRelation::Kind HomePageRelation::of(const QVUser& user) {
    if (isSignedInUser(user)) {
        return Kind::Own;
    }
    if (QVContactsManager::sharedInstance().checkUserIsMyFriend(user)) {
        return Kind::Friend;
    }
    if (isOfficialAccount(user)) {
        return user.followed.value_or(false) ? Kind::FollowedOfficialAccount : Kind::UnfollowedOfficialAccount;
    }
    // A missing role gives Stranger; a role other than 0 or 1, such as 2, gives Other, which
    // offers no action.
    return user.role.value_or(kPersonRole) == kPersonRole ? Kind::Stranger : Kind::Other;
}

// The rows are static, so the returned reference stays valid after the call.
const HomePageRelation::Shows& HomePageRelation::shows(Kind kind) {
    static const Shows kOwn{true, BarButton::Settings, Footer::None, Entries::Own};
    static const Shows kFriend{true, BarButton::More, Footer::Message, Entries::Posts};
    static const Shows kFollowed{false, BarButton::More, Footer::None, Entries::Posts};
    static const Shows kUnfollowed{false, BarButton::None, Footer::Follow, Entries::Posts};
    static const Shows kStranger{false, BarButton::None, Footer::AddFriend, Entries::None};
    static const Shows kOther{false, BarButton::None, Footer::None, Entries::None};
    switch (kind) {
        case Kind::Own:
            return kOwn;
        case Kind::Friend:
            return kFriend;
        case Kind::FollowedOfficialAccount:
            return kFollowed;
        case Kind::UnfollowedOfficialAccount:
            return kUnfollowed;
        case Kind::Stranger:
            return kStranger;
        case Kind::Other:
            break;
    }
    return kOther;
}

}  // namespace quelto
