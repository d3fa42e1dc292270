/*
 * Builds a scrolling page that stacks an activity's description, pictures and author section, and
 * finds the way from there to the author's own page. setupUI() passes a running y through the
 * three section builders; each places its view at that y and returns where the next may start, and
 * the last value becomes the content height. Taps in the author section come back through handlers
 * that open the author's page or call the number. openAuthorPage() prefers a screen already on the
 * navigation stack to pushing another one.
 */
#include "activities/ActivityDetailForAuthorViewController.h"

#include <algorithm>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVLinkActions.h"
#include "activities/ActivityAuthorView.h"
#include "activities/ActivityDescriptionView.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/ActivityPicturesView.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "shell/ViewController.h"
#include "ui/UIImage.h"
#include "ui/UIMenuController.h"
#include "ui/UINavigationBar.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

ActivityDetailForAuthorViewController::~ActivityDetailForAuthorViewController() {
    // The scroll view exists only once the view has loaded. It is shared with the view tree and
    // may outlive the page, so its pointer back to the page is cleared.
    if (scrollView_) {
        scrollView_->setDelegate(nullptr);
    }
}

void ActivityDetailForAuthorViewController::push(UINavigationController* navigation,
                                                 const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto page = std::make_shared<ActivityDetailForAuthorViewController>();
    // Has to come before the push: viewDidLoad() builds the sections from this activity and uses
    // an empty one if none is set.
    page->setAtom(activity);
    navigation->pushViewController(std::move(page), true);
}

// Gives the screen nearest the top of the stack that already shows this user, or null. The result
// is not owned; use it before the stack changes.
UIViewController* ActivityDetailForAuthorViewController::findAuthorPushTarget(UINavigationController* navigation,
                                                                            const QVUser& user) {
    if (!navigation) {
        return nullptr;
    }
    const std::shared_ptr<QVUser> signedIn = GlobalData::sharedInstance().user();
    // False when nobody is signed in, so the main screen is then never taken for the author's
    // page.
    const bool ownActivity = signedIn && signedIn->id == user.id;
    std::vector<std::shared_ptr<UIViewController>> screens = navigation->viewControllers();
    // Walked from the top down, so going back removes as few screens as possible. With main
    // screen, home page of user 5 and this page on the stack, author 5 leads back to that home
    // page.
    for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen) {
        const auto* homePage = dynamic_cast<const QVPostNavigation::UserHomePage*>(screen->get());
        const std::shared_ptr<QVUser> shown = homePage ? homePage->user() : nullptr;
        const auto* main = dynamic_cast<const ViewController*>(screen->get());
        // Two kinds of screen match: a home page of this user, or the main screen while its
        // personal centre is visible, the latter only when the user is the one signed in.
        if ((shown && shown->id == user.id) || (main && ownActivity && main->checkPersonalCenterVisable())) {
            return screen->get();
        }
    }
    return nullptr;
}

void ActivityDetailForAuthorViewController::openAuthorPage(UINavigationController* navigation,
                                                           const std::shared_ptr<QVUser>& user) {
    if (!navigation || !user) {
        return;
    }
    // Going back to an open screen keeps the stack from growing when someone moves back and forth
    // between an author and their activities.
    if (UIViewController* open = findAuthorPushTarget(navigation, *user)) {
        navigation->popToViewController(open, true);
        return;
    }
    QVPostNavigation::pushUserHomePage(navigation, user);
}

// Building.

void ActivityDetailForAuthorViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The section builders read atom_ without a null check, so a missing activity is replaced by
    // an empty one first.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    setupNav(NSLocalizedString("PUBLIC_ACTIVITY_DETAIL"));
    setupUI();
    setupImageBrowerNotification();
}

void ActivityDetailForAuthorViewController::setupNav(const std::string& title) {
    UINavigationBar* bar = insertTitleBar(title);
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { navTapAction(); }, bar);
}

void ActivityDetailForAuthorViewController::setupUI() {
    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight));
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBackgroundColor(ActivityDetailStyle::kPageGrey);
    scrollView_->setDelegate(this);
    view()->addSubview(scrollView_);
    double y = setupActivityDescriptionView(kSectionGap);
    // The pictures follow the description directly and the gap comes after them. Without pictures
    // y comes back unchanged, so the author section is still exactly one gap below the
    // description.
    y = setupActivityImageDescriptionView(y) + kSectionGap;
    y = setupActivityAuthorView(y);
    // Set last, when y is the bottom edge of the author section; this is what lets the page scroll
    // down to it.
    scrollView_->setContentSize(CGSizeMake(scrollView_->frame().size.width, y));
}

double ActivityDetailForAuthorViewController::setupActivityDescriptionView(double y) {
    if (!descriptionView_) {
        descriptionView_ = std::make_shared<ActivityDescriptionView>();
        scrollView_->addSubview(descriptionView_);
    }
    // The view is made once and updated on later calls. The text's height is known only after
    // update(), so the next y comes from its result.
    return y + descriptionView_->update(atom_->text_content.value_or(""), y, scrollView_->frame().size.width);
}

double ActivityDetailForAuthorViewController::setupActivityImageDescriptionView(double y) {
    // Unlike the other two sections, this one is built anew on each call, as the pictures view
    // takes its activity and place in its constructor. The old view is removed first, or both
    // would stay on the page.
    if (imageDescriptionView_) {
        imageDescriptionView_->removeFromSuperview();
        imageDescriptionView_.reset();
    }
    if (atom_->getMultiImagesAtom().empty()) {
        return y;
    }
    imageDescriptionView_ = std::make_shared<ActivityPicturesView>(atom_, 0, y, scrollView_->frame().size.width);
    scrollView_->addSubview(imageDescriptionView_);
    return y + imageDescriptionView_->frame().size.height;
}

double ActivityDetailForAuthorViewController::setupActivityAuthorView(double y) {
    const double width = scrollView_->frame().size.width;
    // The handlers are set once, when the view is made; later calls only refresh its content and
    // position.
    if (!authorView_) {
        authorView_ = std::make_shared<ActivityAuthorView>(width);
        authorView_->tapHandle = [this] { authorDetailAction(); };
        authorView_->callHandle = [this] { callAction(); };
        scrollView_->addSubview(authorView_);
    }
    authorView_->update(*atom_, y, width);
    // The author section has a fixed height, so the next y needs no measuring.
    return y + ActivityAuthorView::kHeight;
}

// Actions.

void ActivityDetailForAuthorViewController::navTapAction() {
    // A tap on the title bar scrolls the page back to its top.
    scrollView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
}

void ActivityDetailForAuthorViewController::authorDetailAction() {
    openAuthorPage(navigationController(), atom_->author);
}

void ActivityDetailForAuthorViewController::callAction() {
    QVLinkActions::callNumber(atom_->activityDetails.get().phone_no.value_or(""));
}

// A menu opened over the text, such as the description's copy menu, would stay in place while the
// text moves away, so scrolling hides it. This runs for each scroll step, hence the check that a
// menu is showing.
void ActivityDetailForAuthorViewController::scrollViewDidScroll(UIScrollView* /*scrollView*/) {
    UIMenuController& menu = UIMenuController::sharedMenuController();
    if (menu.isMenuVisible()) {
        menu.setMenuVisible(false, true);
    }
}

}  // namespace quelto
