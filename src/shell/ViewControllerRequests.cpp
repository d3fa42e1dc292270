// The main screen's answers to what other screens ask of it by broadcast: a chat, a post, a
// group, a discover list after posting, a web page, a phone call.

#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityShareGuideViewController.h"
#include "chat/ChatsViewController.h"
#include "chat/QVConversation.h"
#include "core/QVUtils.h"
#include "discover/FindActivityViewController.h"
#include "discover/FindShowViewController.h"
#include "discover/FindVoteViewController.h"
#include "feed/QVPostNavigation.h"
#include "feed/SharePublishView.h"
#include "groups/QVGroup.h"
#include "publishing/QVPublishAtom.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "services/UIApplication.h"
#include "shell/ViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationController.h"
#include "ui/WebBrowserViewController.h"

namespace quelto {

// The payload is checked twice: the broadcast may carry no conversation object, or one whose
// shared pointer is empty. Either way nothing moves on screen. A startup chat arrives here too,
// since openStartupChat posts the same message.
void ViewController::conversationAction(const Notification& notification) {
    const auto* conversation = notification.objectAs<std::shared_ptr<QVConversation>>();
    if (!conversation || !*conversation) {
        return;
    }
    popToSelfViewController(false);
    // The stack is already back at the main screen, so the tab change is visible and the chat
    // opens from the messages tab, not over whatever was pushed before.
    showChatsView(1, false);
    openConversation(*conversation);
}

// The payload is not read: whichever friend was deleted, every screen above the main one is
// popped, as any of them may belong to that friend.
void ViewController::deleteFriendAction(const Notification& /*notification*/) { popToSelfViewController(true); }

void ViewController::showPublishDetailAction(const Notification& notification) {
    // Only the outer pointer is tested here; thirdPartyAppTask itself returns on an empty post,
    // before it pops anything.
    if (const auto* post = notification.objectAs<std::shared_ptr<QVPublishAtom>>()) {
        thirdPartyAppTask(*post);
    }
}

void ViewController::showGroupDetailAction(const Notification& notification) {
    if (const auto* group = notification.objectAs<std::shared_ptr<QVGroup>>()) {
        thirdPartyAppGroupTask(*group);
    }
}

// The pop is not animated, so the user sees a single transition, and going back from the list
// leads to the main screen rather than to the publishing screens.
void ViewController::goFindListAfterPost(const std::shared_ptr<UIViewController>& list) {
    popToSelfViewController(false);
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(list, true);
    }
}

void ViewController::goFindActivityAfterPost() { goFindListAfterPost(std::make_shared<FindActivityViewController>()); }

void ViewController::goFindVoteAfterPost() { goFindListAfterPost(std::make_shared<FindVoteViewController>()); }

void ViewController::goFindShowAfterPost() { goFindListAfterPost(std::make_shared<FindShowViewController>()); }

void ViewController::shareActivityAfterPost(const Notification& notification) {
    const auto* post = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
    UIViewController* top = QVUtils::topMostController();
    // Only a new activity offers its author to invite friends or share it, and only while no
    // guide shows: a second activity published meanwhile offers none.
    if (!post || !*post || !top || !(*post)->isActivity() || activityShareGuideShows()) {
        return;
    }
    showActivityShareGuide(*post, top);
}

// Without a messages tab controller the request is dropped silently.
void ViewController::openConversation(const std::shared_ptr<QVConversation>& conversation) {
    if (ChatsViewController* chats = chatsViewController()) {
        chats->conversationAction(conversation);
    }
}

// The popup after a new activity was sent, over the screen in front; each of its buttons closes
// it.
void ViewController::showActivityShareGuide(const std::shared_ptr<QVPublishAtom>& activity, UIViewController* over) {
    auto popup = std::make_shared<ActivityShareGuideViewController>();
    popup->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    popup->modalTransitionStyle = UIModalTransitionStyle::CrossDissolve;
    popup->setAtom(activity);
    popup->setActivityShareGuideType(ActivityShareGuideViewController::kAfterPublishing);
    // The cast gives null when the screen in front is not a QVViewController; the share handler
    // then falls back to the main screen.
    auto host = std::dynamic_pointer_cast<QVViewController>(over->shared_from_this());
    // The handlers hold the main screen weakly: it keeps the popup, which keeps the handlers, so a
    // strong pointer would close an ownership cycle.
    const std::weak_ptr<ViewController> weak = weakSelf();
    popup->setInviteHandle([weak, activity] {
        if (const auto self = weak.lock()) {
            QVPostNavigation::pushInviteFriends(self->navigationController(), activity);
            // Closing comes last, because it drops the main screen's hold on the popup that owns
            // this handler; nothing captured is used afterwards.
            self->closeActivityShareGuide();
        }
    });
    popup->setShareHandle([weak, activity, host = std::weak_ptr<QVViewController>(host)] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        const std::shared_ptr<QVViewController> shown = host.lock();
        // The callback may run after this handler has returned, so it locks the weak pointer again
        // instead of keeping the main screen alive.
        SharePublishView::sharePost(activity, shown ? shown : self, [weak](const std::shared_ptr<QVPublishAtom>& post) {
            if (const auto inApp = weak.lock()) {
                QVPostNavigation::pushShareToChat(inApp->navigationController(), post);
            }
        });
        self->closeActivityShareGuide();
    });
    popup->setCloseHandle([weak] {
        if (const auto self = weak.lock()) {
            self->closeActivityShareGuide();
        }
    });
    // Stored before the next line moves the pointer away; this member is what the close handlers
    // and the one-guide-at-a-time test work on.
    activityShareGuide_ = popup;
    over->presentViewController(std::move(popup), true);
}

// A guide taken away with the screens it lay over (a logout) no longer shows.
bool ViewController::activityShareGuideShows() {
    if (activityShareGuide_ && !activityShareGuide_->presentingViewController()) {
        activityShareGuide_.reset();
    }
    return activityShareGuide_ != nullptr;
}

// A second call does nothing, since the first one empties the member.
void ViewController::closeActivityShareGuide() {
    if (activityShareGuide_) {
        activityShareGuide_->dismissViewControllerAnimated(false);
        activityShareGuide_.reset();
    }
}

void ViewController::browserURLAction(const Notification& notification) {
    const auto* url = notification.objectAs<std::string>();
    if (!url) {
        return;
    }
    // Addresses come from other people's text: only web pages open, never a file or an app.
    if (!QVUtils::isWebAddress(*url)) {
        debugLog("Not opened in the browser: not an http or https address");
        return;
    }
    UIViewController* top = QVUtils::topMostController();
    // The page goes onto the stack of the screen in front, which need not be the main screen's
    // own; a front screen without a navigation controller opens nothing.
    UINavigationController* navigation = top ? top->navigationController() : nullptr;
    if (!navigation) {
        return;
    }
    auto browser = std::make_shared<WebBrowserViewController>();
    browser->setShowsActionButton(false);
    browser->setTintColor(UIColor::whiteColor());
    browser->setBarTintColor(QVColors::kAppGreen);
    browser->loadURL(*url);
    navigation->pushViewController(browser, true);
}

void ViewController::makeCallAction(const Notification& notification) {
    const auto* number = notification.objectAs<std::string>();
    // A missing payload and a text that gives no telephone URL both end as nullopt, and return
    // before an alert still asking is touched.
    const std::optional<std::string> url = number ? QVUtils::telephoneURL(*number) : std::nullopt;
    if (!url) {
        return;
    }
    // One confirmation at a time: the newest number replaces one still asking.
    if (makeCallAlertView_) {
        // The delegate is cleared first, so that dismissing the old alert cannot come back as a
        // click and reset makeCallAlertView_ while it is still in use here.
        makeCallAlertView_->setDelegate(nullptr);
        makeCallAlertView_->dismissWithClickedButtonIndex(
            makeCallAlertView_->cancelButtonIndex().value_or(0), false);
    }
    // Kept in a member because the answer comes later through the alert delegate; it is replaced
    // together with the alert, so the two always match.
    makeCallURL_ = *url;
    makeCallAlertView_ =
        std::make_shared<UIAlertView>("", *number, this, NSLocalizedString("GLOBAL_CANCEL"),
                                      std::vector<std::string>{NSLocalizedString("GLOBAL_CALL")});
    makeCallAlertView_->show();
}

void ViewController::makeCallAlertClicked(std::size_t buttonIndex) {
    // Read before the reset below releases the alert. With a cancel index of 0, button 0 gives
    // false and button 1 gives true. The caller has already matched the clicked alert to
    // makeCallAlertView_, so the pointer is not null.
    const bool call = buttonIndex != makeCallAlertView_->cancelButtonIndex();
    makeCallAlertView_.reset();
    if (call) {
        UIApplication::sharedApplication().openURL(makeCallURL_);
    }
}

}  // namespace quelto
