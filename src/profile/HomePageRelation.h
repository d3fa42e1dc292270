#pragma once
// How the person a home page shows stands to the signed-in user, and what the page shows for
// it: the city line, the right bar button, the footer action and which grid entries. Worked
// out afresh on every rebuild, from the person and the people manager's friend list, in this
// order: own page, friend (an official account among them), official account (followed or
// not), stranger (role 0), anyone else. Main thread only (the friend list's records).

#include <cstdint>

namespace quelto {

class QVUser;

class HomePageRelation {
public:
    enum class Kind { Own, Friend, FollowedOfficialAccount, UnfollowedOfficialAccount, Stranger, Other };
    enum class BarButton { None, Settings, More };
    enum class Footer { None, Message, Follow, AddFriend };
    enum class Entries { None, Own, Posts };

    struct Shows {
        bool cityLine;
        BarButton barButton;
        Footer footer;
        Entries entries;
    };

    static Kind of(const QVUser& user);
    static const Shows& shows(Kind kind);
    // Whether `user` is the signed-in user (never the user cleared at logout).
    static bool isSignedInUser(const QVUser& user);
    // The official line shows on the pages of others that are official accounts.
    static bool showsOfficialLine(const QVUser& user);
};

}  // namespace quelto
