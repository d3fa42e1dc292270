#include "shell/ViewController.h"

#include <initializer_list>
#include <limits>

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/ChatsViewController.h"
#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "discover/FindViewController.h"
#include "editors/PostBlogViewController.h"
#include "editors/PostChooseViewController.h"
#include "editors/QVPostEditors.h"
#include "home/HomePageViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "ui/UIAlertView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kPageMoveSeconds = 0.2;
constexpr UIColor kTabTitleGrey = UIColor::fromRGB(148, 148, 148);
constexpr UIColor kTabBorderGrey = UIColor::fromRGB(204, 204, 204);
constexpr UIColor kRedPointColor = UIColor::fromRGB(241, 122, 93);

struct TabItem {
    int tag;
    const char* title;  // string key; none for the plus button
    const char* image;
    const char* selectedImage;
};

constexpr TabItem kTabItems[] = {
    {ViewController::kNewsTabTag, "MAIN_VIEW_TAB_ITEM_RUVU", "tab_icon_daily", "tab_icon_daily_on"},
    {ViewController::kMsgTabTag, "MAIN_VIEW_TAB_ITEM_MSG", "tab_icon_messages", "tab_icon_messages_on"},
    {ViewController::kPlusTabTag, nullptr, "tab_icon_ruvu", "tab_icon_ruvu_on"},
    {ViewController::kFoundTabTag, "MAIN_VIEW_TAB_ITEM_FIND", "tab_icon_found", "tab_icon_found_on"},
    {ViewController::kSetTabTag, "MAIN_VIEW_TAB_ITEM_ME", "tab_icon_user", "tab_icon_user_on"},
};

// The titles of the pages, by index, until their own screens land.
constexpr const char* kPageTitles[] = {"MAIN_VIEW_TAB_ITEM_RUVU", "MAIN_VIEW_TAB_ITEM_MSG",
                                       "MAIN_VIEW_TAB_ITEM_FIND", "MAIN_VIEW_TAB_ITEM_ME"};

// Every change, on whatever thread it is made, runs `update` on the main queue.
template <class T>
void observeOnMain(KVOController& observations, Observable<T>& property, std::weak_ptr<ViewController> weak,
                   void (ViewController::*update)()) {
    observations.observe<T>(property, [weak, update](const T&) {
        DispatchQueue::main().async([weak, update] {
            if (auto self = weak.lock()) {
                ((*self).*update)();
            }
        });
    });
}

// A red point's count: the sum of its counters. They come from the user's database, where a
// damaged file may hold any number, so the sum stops at the limits instead of overflowing and
// no counter is cut short (a count of 2^32 is not 0).
std::int64_t redPointSum(std::initializer_list<std::int64_t> counters) {
    std::int64_t sum = 0;
    for (const std::int64_t count : counters) {
        if (__builtin_add_overflow(sum, count, &sum)) {
            sum = count < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        }
    }
    return sum;
}

}  // namespace

ViewController::~ViewController() {
    // An alert may outlive the screen that asks through it.
    if (makeCallAlertView_) {
        makeCallAlertView_->setDelegate(nullptr);
    }
}

std::weak_ptr<ViewController> ViewController::weakSelf() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
}

void ViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    initNotification();
    setupTabBarView();
    setupContainerView();
    showHomePageView(0);
    initKVO();
    initUserLogic();
}

void ViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
}

void ViewController::setupTabBarView() {
    const CGSize size = view()->bounds().size;
    tabView_ = std::make_shared<UIView>(CGRectMake(0, size.height - kTabBarHeight, size.width, kTabBarHeight));
    tabView_->setBackgroundColor(UIColor::whiteColor());
    tabView_->layer().borderWidth = 0.5;
    tabView_->layer().borderColor = kTabBorderGrey;
    view()->addSubview(tabView_);

    const double width = size.width / 5;
    std::shared_ptr<QVRedPointBtn>* fields[] = {&newsTabItem_, &msgTabItem_, &plusTabItem_, &foundTabItem_,
                                                &setTabItem_};
    for (std::size_t slot = 0; slot < std::size(kTabItems); ++slot) {
        const TabItem& item = kTabItems[slot];
        auto button = QVUtils::insertRedPointBtn(CGRectMake(slot * width, 0, width, kTabBarHeight),
                                                 item.title ? NSLocalizedString(item.title) : "", tabView_.get());
        button->setTag(item.tag);
        if (!item.title) {
            button->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_PUBLISH"));
        }
        button->setImage(UIImage::imageNamed(item.image), UIControlStateNormal);
        button->setImage(UIImage::imageNamed(item.selectedImage), UIControlStateHighlighted);
        button->setImage(UIImage::imageNamed(item.selectedImage), UIControlStateSelected);
        if (item.title) {
            button->setVTopDistance(8);
            button->setVMiddleDistance(1);
            button->setVBottomDistance(4);
            button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
            button->setTitleColor(kTabTitleGrey, UIControlStateNormal);
            button->setTitleColor(QVColors::kAppGreen, UIControlStateHighlighted);
            button->setTitleColor(QVColors::kAppGreen, UIControlStateSelected);
        } else {
            button->setVDistance(5);
        }
        button->setTopImageBottomText();
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        button->addTarget(this, &ViewController::tabAction, UIControlEventTouchUpInside);
        *fields[slot] = std::move(button);
    }
    newsTabItem_->setSelected(true);
}

void ViewController::setupContainerView() {
    const CGSize size = view()->bounds().size;
    containerScrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, size.width, size.height - kTabBarHeight));
    containerScrollView_->setScrollEnabled(false);
    containerScrollView_->setPagingEnabled(true);
    containerScrollView_->setContentSize(CGSizeMake(size.width * kPageCount, size.height - kTabBarHeight));
    view()->insertSubviewBelowSubview(containerScrollView_, tabView_.get());
}

QVRedPointBtn* ViewController::tabItem(int tag) const {
    for (const auto* item : {&newsTabItem_, &msgTabItem_, &plusTabItem_, &foundTabItem_, &setTabItem_}) {
        if (*item && (*item)->tag() == tag) {
            return item->get();
        }
    }
    return nullptr;
}

QVViewController* ViewController::page(int index) const {
    return index >= 0 && index < kPageCount ? pages_[index].get() : nullptr;
}

std::shared_ptr<QVViewController> ViewController::makePage(int index) {
    std::shared_ptr<QVViewController> page;
    if (index == kFindPage) {
        auto find = std::make_shared<FindViewController>();
        find->setParent(shared_from_this());
        page = std::move(find);
    } else if (index == kHomePage) {
        auto home = std::make_shared<HomePageViewController>();
        home->setParent(shared_from_this());
        page = std::move(home);
    } else if (index == kChatsPage) {
        auto chats = std::make_shared<ChatsViewController>();
        chats->setParent(shared_from_this());
        page = std::move(chats);
    } else if (index == kMePage) {
        page = std::make_shared<FriendsHomePageViewController>(GlobalData::sharedInstance().user(), weakSelf());
    } else {
        page = std::make_shared<QVViewController>();
    }
    page->setTitle(NSLocalizedString(kPageTitles[index]));
    return page;
}

void ViewController::showPage(int index, QVRedPointBtn* button, bool animated) {
    // The home page stays hidden from the start until the home tab is shown again.
    const bool firstHomeShow = index == kHomePage && !pages_[index];
    if (!pages_[index]) {
        auto page = makePage(index);
        const CGSize size = containerScrollView_->bounds().size;
        page->view()->setFrame(CGRectMake(index * size.width, 0, size.width, size.height));
        containerScrollView_->addSubview(page->viewHolder());
        pages_[index] = std::move(page);
        if (index == kFindPage) {
            findViewController()->setupUI();
        } else if (index == kChatsPage) {
            chatsViewController()->setupView();
        } else if (index == kMePage) {
            meViewController()->setupView();
        }
    }
    if (HomePageViewController* home = homePageViewController(); home && index == kHomePage) {
        home->setContainViewHidden(firstHomeShow);
    }
    updateTabState(button);
    movePagesTo(index, animated);
}

HomePageViewController* ViewController::homePageViewController() const {
    return static_cast<HomePageViewController*>(pages_[kHomePage].get());
}

FindViewController* ViewController::findViewController() const {
    return static_cast<FindViewController*>(pages_[kFindPage].get());
}

ChatsViewController* ViewController::chatsViewController() const {
    return static_cast<ChatsViewController*>(pages_[kChatsPage].get());
}

FriendsHomePageViewController* ViewController::meViewController() const {
    return static_cast<FriendsHomePageViewController*>(pages_[kMePage].get());
}

void ViewController::pagesMovedTo(int index) {
    if (ChatsViewController* chats = chatsViewController()) {
        index == kChatsPage ? chats->viewVisable() : chats->viewInVisable();
    }
    FindViewController* find = findViewController();
    if (!find) {
        return;
    }
    if (index == kFindPage) {
        find->viewVisable();
    } else {
        find->viewInVisable();
    }
}

void ViewController::movePagesTo(int index, bool animated) {
    const CGPoint offset = CGPointMake(index * containerScrollView_->bounds().size.width, 0);
    if (!animated) {
        containerScrollView_->setContentOffset(offset);
        pagesMovedTo(index);
        return;
    }
    UIView::animateWithDuration(
        kPageMoveSeconds, [scroll = containerScrollView_, offset] { scroll->setContentOffset(offset); },
        [weak = weakSelf(), index](bool) {
            if (auto self = weak.lock()) {
                self->pagesMovedTo(index);
            }
        });
}

void ViewController::showHomePageView(int page) { showPage(page, newsTabItem_.get(), true); }

void ViewController::showChatsView(int page, bool animated) { showPage(page, msgTabItem_.get(), animated); }

void ViewController::showFindView(int page, bool animated) { showPage(page, foundTabItem_.get(), animated); }

void ViewController::showConfigurationView(int page) { showPage(page, setTabItem_.get(), true); }

void ViewController::updateTabState(QVRedPointBtn* button) {
    for (QVRedPointBtn* item : {newsTabItem_.get(), msgTabItem_.get(), foundTabItem_.get(), setTabItem_.get()}) {
        item->setSelected(item == button);
    }
    // The screen goes by its tab's name where the page shows no heading of its own (its bar is
    // hidden: the name is for the screen reader).
    if (button) {
        setTitle(button->currentTitle());
    }
    if (FriendsHomePageViewController* me = meViewController()) {
        checkPersonalCenterVisable() ? me->setupGuideView() : me->cleanGuideView();
    }
}

void ViewController::tabAction(QVRedPointBtn* button) {
    if (button->tag() == kPlusTabTag) {
        plusAction();
        return;
    }
    if (button->isSelected()) {
        return;
    }
    updateTabState(button);
    switch (button->tag()) {
        case kNewsTabTag:
            showHomePageView(0);
            break;
        case kMsgTabTag:
            showChatsView(1, true);
            break;
        case kFoundTabTag:
            showFindView(2, true);
            break;
        case kSetTabTag:
            showConfigurationView(3);
            break;
        default:
            break;
    }
}

void ViewController::plusAction() {
    PostChooseViewController::present(*this, PostChooseViewController::kMainSet, [weak = weakSelf()](std::int64_t kind) {
        if (const auto self = weak.lock()) {
            self->closePostChooseView(kind);
        }
    });
}

void ViewController::closePostChooseView(std::int64_t kind) {
    switch (kind) {
        // The kind bits of a post with pictures or a voice clip mean a blog too.
        case PostChooseViewController::kKindBlog:
        case QVPublishAtom::kAtomPicture:
        case QVPublishAtom::kAtomVoice:
            showPostBlogView();
            break;
        case PostChooseViewController::kKindActivity:
            showPostActivityView();
            break;
        case PostChooseViewController::kKindVote:
            showPostVoteView();
            break;
        default:
            break;
    }
}

void ViewController::showPostBlogView() {
    if (UINavigationController* navigation = navigationController()) {
        QVPostEditors::pushBlogEditor(*navigation, PostBlogViewController::kMainFlowPost, nullptr);
    }
}

void ViewController::showPostActivityView() {
    if (UINavigationController* navigation = navigationController()) {
        QVPostEditors::pushActivityEditor(*navigation, nullptr);
    }
}

void ViewController::showPostVoteView() {
    if (UINavigationController* navigation = navigationController()) {
        QVPostEditors::pushVoteEditor(*navigation, PostBlogViewController::kMainFlowPost, nullptr, nullptr);
    }
}

bool ViewController::checkPersonalCenterVisable() const { return setTabItem_ && setTabItem_->isSelected(); }

void ViewController::popToSelfViewController(bool animated) {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    const auto stack = navigation->viewControllers();
    for (auto screen = stack.rbegin(); screen != stack.rend(); ++screen) {
        if (auto* base = dynamic_cast<QVViewController*>(screen->get()); base && base != this) {
            base->releaseRetain();
        }
    }
    navigation->popToRootViewControllerAnimated(animated);
}

void ViewController::initKVO() {
    const std::weak_ptr<ViewController> weak = weakSelf();
    observeOnMain(counters_, GlobalData::sharedInstance().logined, weak, &ViewController::onLoginedChanged);
    LikeCommentManager& likes = LikeCommentManager::sharedInstance();
    for (Observable<std::int64_t>* count : {&likes.unReadLikesCount, &likes.unReadCommentsCount,
                                            &QVChatsManager::sharedInstance().unReadMsgCount,
                                            &QVActivityRemindManager::sharedInstance().unReadAtomsCount}) {
        observeOnMain(counters_, *count, weak, &ViewController::updateMessageTabItemState);
    }
    observeOnMain(counters_, GlobalData::sharedInstance().needShowUpdateRedPoint, weak,
                  &ViewController::updateSettingsTabItemState);
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    for (Observable<std::int64_t>* count :
         {&contacts.pendingFriendCount, &contacts.recommendPublicAccountCount, &contacts.pendingApplicationCount}) {
        observeOnMain(counters_, *count, weak, &ViewController::updateSettingsTabItemState);
    }
    QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
    for (Observable<std::int64_t>* count : {&posts.activityUpdateCount, &posts.voteUpdateCount, &posts.blogUpdateCount}) {
        observeOnMain(counters_, *count, weak, &ViewController::updateFindTabItemState);
    }
}

void ViewController::updateMessageTabItemState() {
    const LikeCommentManager& likes = LikeCommentManager::sharedInstance();
    const std::int64_t sum =
        redPointSum({likes.unReadCommentsCount.get(), likes.unReadLikesCount.get(),
                     QVChatsManager::sharedInstance().unReadMsgCount.get(),
                     QVActivityRemindManager::sharedInstance().unReadAtomsCount.get()});
    msgTabItem_->showRedImageView(sum != 0);
    setupTabBarRedPoint(msgTabItem_.get());
}

void ViewController::updateSettingsTabItemState() {
    const QVContactsManager& contacts = QVContactsManager::sharedInstance();
    const std::int64_t sum =
        redPointSum({GlobalData::sharedInstance().needShowUpdateRedPoint.get().value_or(false) ? 1 : 0,
                     contacts.pendingFriendCount.get(), contacts.pendingApplicationCount.get(),
                     contacts.recommendPublicAccountCount.get()});
    setTabItem_->showRedImageView(sum != 0);
    setupTabBarRedPoint(setTabItem_.get());
}

void ViewController::updateFindTabItemState() {
    const QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
    const std::int64_t sum =
        redPointSum({posts.activityUpdateCount.get(), posts.voteUpdateCount.get(), posts.blogUpdateCount.get()});
    foundTabItem_->showRedImageView(sum != 0);
    setupTabBarRedPoint(foundTabItem_.get());
}

void ViewController::setupTabBarRedPoint(QVRedPointBtn* button) {
    const CGRect image = button->imageView()->frame();
    button->changeRedImageViewFrame(CGRectMake(image.origin.x + image.size.width, image.origin.y, 8, 8));
    button->changeImageViewColor(kRedPointColor);
}

}  // namespace quelto
