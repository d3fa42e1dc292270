#pragma once
// Where the post screens lead: a post's detail page, an activity's detail page and its posts,
// a user's home page, an activity's map, the contact picker of an invitation and the chat
// chooser of a forward. A user's home page and an activity's pages are looked for on the stack
// first, so the user goes back to the page already open instead of stacking a copy: a home
// page from the oldest screen up, an activity's pages from the newest down. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace quelto {

class QVPublishAtom;
class QVUser;
class UINavigationController;
class UIViewController;

class QVPostNavigation {
public:
    // What a user's home page tells the stack search: the user it shows.
    class UserHomePage {
    public:
        virtual ~UserHomePage() = default;
        virtual std::shared_ptr<QVUser> user() const = 0;
    };
    // What an activity's detail page tells the stack search: the activity it shows.
    class ActivityPage {
    public:
        virtual ~ActivityPage() = default;
        virtual std::shared_ptr<QVPublishAtom> atom() const = 0;
    };

    // Called with the post after the user voted on its detail page.
    using VoteHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&, bool)>;

    // The oldest screen of the stack showing the home page of the user with `userID`.
    static UIViewController* findUserHomePage(UINavigationController* navigation,
                                              std::int64_t userID);
    // The newest screen of the stack showing the home page of the user with `userID`.
    static UIViewController* findNewestUserHomePage(UINavigationController* navigation,
                                                    std::int64_t userID);
    // The newest screen of the stack showing the detail page of the activity with `activityID`.
    static UIViewController* findActivityPage(UINavigationController* navigation,
                                              std::int64_t activityID);

    // The newest screen of the stack listing the posts of the activity with `activityID`.
    static UIViewController* findActivityShows(UINavigationController* navigation,
                                               std::int64_t activityID);
    // The newest screen of the stack that passes `test`.
    static UIViewController* findNewest(UINavigationController* navigation,
                                        const std::function<bool(const UIViewController&)>& test);

    // Back to the open page of the user or the activity, else a new one.
    static void openUserHomePage(UINavigationController* navigation,
                                 const std::shared_ptr<QVUser>& user);
    static void openActivityPage(UINavigationController* navigation,
                                 const std::shared_ptr<QVPublishAtom>& activity);
    // Back to the open list of the activity's posts, else a new one.
    static void openActivityShows(UINavigationController* navigation,
                                  const std::shared_ptr<QVPublishAtom>& activity);

    // New pages, pushed animated.
    static void pushPostDetail(UINavigationController* navigation,
                               const std::shared_ptr<QVPublishAtom>& post, VoteHandle voteHandle);
    static void pushActivityDetail(UINavigationController* navigation,
                                   const std::shared_ptr<QVPublishAtom>& activity);
    // `canOperation`: the page offers its actions on the person (a member list's rows).
    static void pushUserHomePage(UINavigationController* navigation,
                                 const std::shared_ptr<QVUser>& user, bool canOperation = false);
    static void pushActivityMap(UINavigationController* navigation,
                                const std::shared_ptr<QVPublishAtom>& activity);
    // The contact picker inviting friends and groups to the activity.
    static void pushInviteFriends(UINavigationController* navigation,
                                  const std::shared_ptr<QVPublishAtom>& activity);
    static void pushShareToChat(UINavigationController* navigation,
                                const std::shared_ptr<QVPublishAtom>& post);
};

}  // namespace quelto
