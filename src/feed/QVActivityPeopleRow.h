#pragma once
// The people a row of avatars shows for an activity, on the feed card and on the activity's
// page: the first of those the service lists, as many as fit. The service may list anyone
// (thousands of members), so only the people shown are ever looked at. Main thread, as the
// post's lists are read there.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace quelto {

class QVPublishAtom;
class QVUser;

class QVActivityPeopleRow {
public:
    // The people of a row, at most the number given.
    using PeopleOfRow = std::function<std::vector<std::shared_ptr<QVUser>>(std::size_t most)>;

    // How many avatars `side` wide, one every `step`, fit in `room` (the last needs no gap after it).
    static std::size_t avatarsFitting(double room, double side, double step);
    // The users of the first `most` friends who joined, entries without one left out.
    static std::vector<std::shared_ptr<QVUser>> friendsShown(const QVPublishAtom& post, std::size_t most);
    // The first `most` members, empty entries left out.
    static std::vector<std::shared_ptr<QVUser>> membersShown(const QVPublishAtom& post, std::size_t most);
};

}  // namespace quelto
