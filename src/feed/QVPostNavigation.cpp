/*
 * Searches a navigation stack for a screen already showing a given user or activity, then goes
 * back to it or builds a new page and pushes it. The find functions share two private helpers that
 * walk the stack from its oldest or its newest end with a test, and the open functions hand the
 * result to one pop-or-push choice. The push functions don't search, so they stack a second copy
 * when the page is already open. New pages get their data before the push, and without a
 * navigation or a subject nothing is pushed.
 */
#include "feed/QVPostNavigation.h"

#include <algorithm>
#include <vector>

#include "activities/ActivityDetailViewController.h"
#include "chat/ShareToViewController.h"
#include "people/ChooseContactsViewController.h"
#include "discover/ActivityShowViewController.h"
#include "discover/DiscoverItemViewController.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/LocationInMapViewController.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UINavigationController.h"

namespace quelto {

namespace {

// A screen of another kind fails the cast and a page without a user fails the last check, so both
// simply don't match.
bool showsUser(const UIViewController& screen, std::int64_t userID) {
    const auto* page = dynamic_cast<const QVPostNavigation::UserHomePage*>(&screen);
    const std::shared_ptr<QVUser> user = page ? page->user() : nullptr;
    return user && user->id == userID;
}

// Matching goes through the ActivityPage interface, so any screen class that implements it can be
// found; a page with no activity set doesn't match.
bool showsActivity(const UIViewController& screen, std::int64_t activityID) {
    const auto* page = dynamic_cast<const QVPostNavigation::ActivityPage*>(&screen);
    const std::shared_ptr<QVPublishAtom> activity = page ? page->atom() : nullptr;
    return activity && activity->id == activityID;
}

// Takes the first match in the order given, so the caller chooses oldest or newest by how it
// orders `screens`. Null entries are skipped before the test sees them. The result owns nothing:
// it is good only while the stack or another owner keeps the screen alive.
template <class Screens, class Shows>
UIViewController* firstShowing(const Screens& screens, Shows shows) {
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&](const auto& screen) { return screen && shows(*screen); });
    return found == screens.end() ? nullptr : found->get();
}

template <class Shows>
UIViewController* newestShowing(UINavigationController* navigation, Shows shows) {
    if (!navigation) {
        return nullptr;
    }
    // The stack runs from the root to the top screen, so reversing it puts the newest first. This
    // is a local copy, and the navigation's own order stays as it is.
    std::vector<std::shared_ptr<UIViewController>> stack = navigation->viewControllers();
    std::reverse(stack.begin(), stack.end());
    return firstShowing(stack, shows);
}

// Back to the open page, else a new one.
template <class Push>
void popToOrPush(UINavigationController* navigation, UIViewController* open, Push push) {
    // `push` runs before this function returns, which is why callers can pass lambdas that capture
    // their parameters by reference.
    if (open) {
        navigation->popToViewController(open, true);
    } else {
        push();
    }
}

}  // namespace

// For a stack of feed, home of user 7, post, home of user 7, this finds the second screen, while
// findNewestUserHomePage finds the fourth.
UIViewController* QVPostNavigation::findUserHomePage(UINavigationController* navigation,
                                                     std::int64_t userID) {
    if (!navigation) {
        return nullptr;
    }
    const std::vector<std::shared_ptr<UIViewController>> stack = navigation->viewControllers();
    return firstShowing(
        stack, [userID](const UIViewController& screen) { return showsUser(screen, userID); });
}

UIViewController* QVPostNavigation::findNewestUserHomePage(UINavigationController* navigation,
                                                          std::int64_t userID) {
    return newestShowing(navigation, [userID](const UIViewController& screen) { return showsUser(screen, userID); });
}

UIViewController* QVPostNavigation::findActivityPage(UINavigationController* navigation,
                                                     std::int64_t activityID) {
    return newestShowing(navigation, [activityID](const UIViewController& screen) {
        return showsActivity(screen, activityID);
    });
}

UIViewController* QVPostNavigation::findActivityShows(UINavigationController* navigation,
                                                      std::int64_t activityID) {
    return newestShowing(navigation, [activityID](const UIViewController& screen) {
        // Tests for the list's own class, not for ActivityPage, so a screen that merely implements
        // that interface isn't taken for the list.
        const auto* page = dynamic_cast<const ActivityShowViewController*>(&screen);
        return page && page->atom() && page->atom()->id == activityID;
    });
}

// `test` runs from the top screen down and stops at the first pass. It must hold a callable: an
// empty function throws when the first screen is tested.
UIViewController* QVPostNavigation::findNewest(UINavigationController* navigation,
                                              const std::function<bool(const UIViewController&)>& test) {
    return newestShowing(navigation, test);
}

// Going back to the oldest match also drops later home pages of the same user: feed, home of 7,
// post, home of 7 becomes feed, home of 7. A page found this way keeps its own settings; a new one
// is pushed with `canOperation` false.
void QVPostNavigation::openUserHomePage(UINavigationController* navigation,
                                        const std::shared_ptr<QVUser>& user) {
    if (!navigation || !user) {
        return;
    }
    popToOrPush(navigation, findUserHomePage(navigation, user->id), [&] { pushUserHomePage(navigation, user); });
}

void QVPostNavigation::openActivityPage(UINavigationController* navigation,
                                        const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    // The search takes the newest match, so going back removes as few screens as possible.
    popToOrPush(navigation, findActivityPage(navigation, activity->id),
                [&] { pushActivityDetail(navigation, activity); });
}

void QVPostNavigation::openActivityShows(UINavigationController* navigation,
                                         const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    // The page is made inside the lambda, so none is created when the list is already open.
    popToOrPush(navigation, findActivityShows(navigation, activity->id), [&] {
        auto page = std::make_shared<ActivityShowViewController>();
        page->setAtom(activity);
        navigation->pushViewController(page, true);
    });
}

void QVPostNavigation::pushPostDetail(UINavigationController* navigation,
                                      const std::shared_ptr<QVPublishAtom>& post, VoteHandle voteHandle) {
    if (!navigation || !post) {
        return;
    }
    auto page = std::make_shared<DiscoverItemViewController>();
    page->setPublishAtom(post);
    // The handle is moved into the page, which keeps it for votes cast after this call has
    // returned.
    page->setVoteHandle(std::move(voteHandle));
    navigation->pushViewController(page, true);
}

void QVPostNavigation::pushActivityDetail(UINavigationController* navigation,
                                          const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto page = std::make_shared<ActivityDetailViewController>();
    page->setAtom(activity);
    navigation->pushViewController(std::move(page), true);
}

void QVPostNavigation::pushUserHomePage(UINavigationController* navigation,
                                        const std::shared_ptr<QVUser>& user, bool canOperation) {
    if (!navigation || !user) {
        return;
    }
    auto page = std::make_shared<FriendsHomePageViewController>(user);
    page->setCanOperation(canOperation);
    // The pointer is copied here, not moved, because the page is used once more: setupView runs
    // when the page has joined the stack and `canOperation` is set.
    navigation->pushViewController(page, true);
    page->setupView();
}

void QVPostNavigation::pushShareToChat(UINavigationController* navigation,
                                       const std::shared_ptr<QVPublishAtom>& post) {
    if (!navigation || !post) {
        return;
    }
    auto chooser = std::make_shared<ShareToViewController>();
    chooser->setShareToAtom(post);
    navigation->pushViewController(std::move(chooser), true);
}

void QVPostNavigation::pushInviteFriends(UINavigationController* navigation,
                                         const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto picker = std::make_shared<ChooseContactsViewController>();
    // Mode, header and activity are plain fields, so they are filled in before the push hands the
    // picker over.
    picker->contactMode = ChooseContactsViewController::kModeInvite;
    picker->needShowHeader = true;
    picker->inviteActivity = activity;
    navigation->pushViewController(std::move(picker), true);
}

void QVPostNavigation::pushActivityMap(UINavigationController* navigation,
                                       const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto map = std::make_shared<LocationInMapViewController>();
    map->setAtom(activity);
    navigation->pushViewController(std::move(map), true);
}


}  // namespace quelto
