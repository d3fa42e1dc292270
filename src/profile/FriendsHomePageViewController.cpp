/*
 * Runs a person's home page, either as the Me tab inside the main screen or as a pushed page.
 * setupView settles which it is, starts the observations, builds the views and requests the
 * profile. Later changes arrive through observers, request callbacks and signInBegan;
 * updateProfileArray then picks the grid's entries and updateUI rebuilds the page from user_. A
 * tapped entry goes from its cell through profileChooseAction to a pushed screen and, for some, a
 * usage event. Observers and request callbacks hold the page weakly, since it may close before
 * they fire.
 */
#include "profile/FriendsHomePageViewController.h"

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/AnalyticsManager.h"
#include "core/GlobalData.h"
#include "core/QVGuideManager.h"
#include "core/QVUtils.h"
#include "discover/FindPersonalActivityViewController.h"
#include "discover/FindPersonalShowViewController.h"
#include "discover/FindPersonalVoteViewController.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/AddFriendRequestViewController.h"
#include "people/ContactsViewController.h"
#include "people/FansViewController.h"
#include "people/FriendsMoreOperationViewController.h"
#include "people/OfficialAccountsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVSelfManager.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageCell.h"
#include "publishing/PublishDraftBoxViewController.h"
#include "publishing/QVDraftManager.h"
#include "settings/SettingViewController.h"
#include "settings/QRCodeViewController.h"
#include "shell/ViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIImage.h"
#include "ui/UITableView.h"
#include "groups/GroupsViewController.h"

namespace quelto {

namespace {

constexpr UIColor kPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kGuideDim = UIColor::fromRGB(50, 50, 50);
constexpr double kGuideDimAlpha = 0.8;

// The Me tab's events of the entries, by type from friends to QR card.
constexpr std::uint64_t kUsageLabels[] = {0, 1, 2, 3, 4, 5, 8, 6, 7};

// Lists the entry types in grid order. An account with role 1 also gets the fans entry, which
// makes 9 entries and three full rows; without it there are 8 and the last slot becomes a filler.
// An unset role counts as 0. A relation that shows no entries gives an empty list, which the page
// tells apart from a list not yet known.
std::vector<int> entriesFor(HomePageRelation::Entries entries, const QVUser& user) {
    using Cell = FriendsHomePageCell;
    switch (entries) {
        case HomePageRelation::Entries::Own: {
            std::vector<int> own{Cell::kFriends, Cell::kGroups, Cell::kFollows, Cell::kShows, Cell::kActivities,
                                 Cell::kVotes};
            if (user.role.value_or(0) == 1) {
                own.push_back(Cell::kFans);
            }
            own.insert(own.end(), {Cell::kDrafts, Cell::kQRCode});
            return own;
        }
        case HomePageRelation::Entries::Posts:
            return {Cell::kShows, Cell::kActivities, Cell::kVotes};
        case HomePageRelation::Entries::None:
            break;
    }
    return {};
}

}  // namespace

// A null user becomes a blank record, so the rest of the page can dereference user_ without a
// check. With a living parent the record is kept as it came, and setupView may then exchange it
// for the current signed-in user.
FriendsHomePageViewController::FriendsHomePageViewController(std::shared_ptr<QVUser> user,
                                                             std::weak_ptr<UIViewController> parent)
    : user_(user ? std::move(user) : std::make_shared<QVUser>()), parent_(std::move(parent)) {
    // The signed-in user is replaced whole, never merged into: a pushed page keeps its own copy.
    if (parent_.expired() && user_ == GlobalData::sharedInstance().user()) {
        user_ = std::make_shared<QVUser>(*user_);
    }
}

// The guide lies over the parent's view, which may outlive the page.
FriendsHomePageViewController::~FriendsHomePageViewController() { cleanGuideView(); }

// Works only once a shared_ptr owns the page: shared_from_this throws in the constructor.
// setupView depends on this as well, because it registers observers through here.
std::weak_ptr<FriendsHomePageViewController> FriendsHomePageViewController::weakSelf() {
    return std::static_pointer_cast<FriendsHomePageViewController>(shared_from_this());
}

// Queues work for the main thread and drops it if the page is gone by then. The lock keeps the
// page alive while the work runs. The work receives the page as an argument, so it has no need to
// capture a strong pointer that would keep a closed page alive in the queue.
void FriendsHomePageViewController::onMainWhileAlive(const std::weak_ptr<FriendsHomePageViewController>& page,
                                                     std::function<void(FriendsHomePageViewController&)> work) {
    DispatchQueue::main().async([page, work = std::move(work)] {
        if (auto self = page.lock()) {
            work(*self);
        }
    });
}

void FriendsHomePageViewController::setupView() {
    // The table is laid out from y = 0 over the whole view; automatic insets would push its
    // content down.
    automaticallyAdjustsScrollViewInsets = false;
    // A living parent and the signed-in user together make the Me tab. A pushed page of the same
    // user has no parent and stays an ordinary page, though its own-user entries still work. The
    // flag must be set before setupKVO and the profile request, which both branch on it.
    if (!parent_.expired() && HomePageRelation::isSignedInUser(*user_)) {
        isMeTab_ = true;
        user_ = GlobalData::sharedInstance().user();
        // The tab knows its user already, so its entries are ready before the table exists. Other
        // pages leave profileArray_ unset until their profile has been fetched.
        updateProfileArray();
    }
    setupKVO();
    setupUI();
    sendGetUserProfileCommand();
}

void FriendsHomePageViewController::setupUI() {
    view()->setBackgroundColor(kPageGrey);
    relation_ = HomePageRelation::of(*user_);
    setupHeaderView();
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, 0, size.width, size.height), UITableViewStyle::Plain, view());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setScrollEnabled(true);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    emptyDataSetView_ = EmptyDataSetView::attach(tableView_.get(), this, this);
    setupFooterView();
    setupExpandHeaderView();
    setupImageBrowerNotification();
    // The table fills the whole view, so the bar has to be raised above it again.
    view()->bringSubviewToFront(navBarView_.get());
    tableView_->reloadData();
}

void FriendsHomePageViewController::updateUI() {
    // Without a table setupUI has not run yet, and it will read the current record itself.
    if (!tableView_) {
        return;
    }
    // Worked out anew each time, because a follow or a fetched profile can change how the two
    // users relate.
    relation_ = HomePageRelation::of(*user_);
    setupHeaderView();
    setupFooterView();
    setupExpandHeaderView();
    view()->bringSubviewToFront(navBarView_.get());
    tableView_->reloadData();
}

void FriendsHomePageViewController::updateProfileArray() {
    // The chain runs from the user to the relation, from the relation to what a page of that kind
    // shows, and from there to the entry types.
    profileArray_ = entriesFor(HomePageRelation::shows(HomePageRelation::of(*user_)).entries, *user_);
    if (tableView_) {
        tableView_->reloadData();
    }
}

// Observations.

void FriendsHomePageViewController::setupKVO() {
    // Clearing first lets this run again without doubling the observers.
    base_cleanKVO();
    base_setupKVO();
    // Observers are told on any thread, also while the page goes: they hold it weakly.
    const std::weak_ptr<FriendsHomePageViewController> weak = weakSelf();
    if (isMeTab_) {
        // The tab watches the global user rather than one record, since its user_ is replaced by
        // each new profile. The observation therefore survives the swap and need not be set up
        // again.
        observeSignedInUser();
    } else {
        // Here user_ stays the same record for the page's life, so watching that record is enough.
        // Only the views are rebuilt; the entries change when a fetch succeeds.
        userObservation_ = user_->profileChanged.observe([weak] {
            onMainWhileAlive(weak, [](FriendsHomePageViewController& page) { page.updateUI(); });
        });
    }
    // Reloading makes new cells, and each new cell reads the counters again for its red point.
    const auto reloadGrid = [weak] {
        onMainWhileAlive(weak, [](FriendsHomePageViewController& page) {
            if (page.tableView_) {
                page.tableView_->reloadData();
            }
        });
    };
    // Applies to the Me tab and to a pushed page of the signed-in user alike.
    if (HomePageRelation::isSignedInUser(*user_)) {
        kvoController()->observe<std::optional<std::int64_t>>(QVDraftManager::sharedInstance().draftsCount,
                                                              [reloadGrid](const auto&) { reloadGrid(); });
        kvoController()->observe<std::optional<bool>>(GlobalData::sharedInstance().needShowUpdateRedPoint, [weak](const auto&) {
            onMainWhileAlive(weak, [](FriendsHomePageViewController& page) { page.updateSettingButtonImages(); });
        });
    }
    // These counters have a controller of their own, which cancelAction must release separately.
    // Assigning a new one drops the observers of the last.
    countersKVO_ = std::make_unique<KVOController>();
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    for (Observable<std::int64_t>* count :
         {&contacts.pendingFriendCount, &contacts.recommendPublicAccountCount, &contacts.pendingApplicationCount}) {
        countersKVO_->observe<std::int64_t>(*count, [reloadGrid](const std::int64_t&) { reloadGrid(); });
    }
}

// The signed-in user is swapped on any thread; the page takes the new one on the main thread,
// where its record is read.
void FriendsHomePageViewController::observeSignedInUser() {
    userObservation_ = GlobalData::sharedInstance().observeUser([weak = weakSelf()](const QVUser&, const QVUser&) {
        onMainWhileAlive(weak, [](FriendsHomePageViewController& page) { page.takeSignedInUser(false); });
    });
}

// The one entry point through which the tab may change to another person; other pages ignore it.
void FriendsHomePageViewController::signInBegan() {
    if (isMeTab_) {
        takeSignedInUser(true);
    }
}

// Within a sign-in the tab takes each new profile of its user; another person only when the
// main screen tells it of a new sign-in. So whatever swaps the user in between (the user
// cleared at logout, a login screen's profile, an answer of the last sign-in) never decides
// whom the tab shows. Header and entries alike: the entries depend on who the user is (an
// official account has its fans).
void FriendsHomePageViewController::takeSignedInUser(bool newSignIn) {
    const std::shared_ptr<QVUser> current = GlobalData::sharedInstance().user();
    // Example: the tab shows user A and the global user becomes B. An observer's call passes false
    // and is dropped, as the ids differ; signInBegan passes true and B is taken. A cleared user is
    // refused in both cases, so the tab keeps showing A after a logout until then.
    if (current->isResetUser() || (!newSignIn && current->id != user_->id)) {
        return;
    }
    user_ = current;
    // The entries come first, so that the reload in updateUI already shows the new user's grid.
    updateProfileArray();
    updateUI();
}

// The profile.

void FriendsHomePageViewController::sendGetUserProfileCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    const auto fetched = [weak = weakSelf()](bool success) {
        // The page may have been closed while the request was under way; the answer is then
        // ignored.
        if (auto self = weak.lock()) {
            self->profileFetched(success);
        }
    };
    if (isMeTab_) {
        // The signed-in user's own profile replaces the user whole.
        QVSelfManager::sharedInstance().sendGetProfileCommandToServer(fetched);
    } else {
        // The page's own record goes along with the request, and profileFetched reads the entries
        // from that record afterwards.
        QVSelfManager::sharedInstance().sendGetUserProfileCommandToServer(user_, fetched);
    }
}

// Ends a profile request on either kind of page. A failure raises an alert, but the page is still
// redrawn from what it has. On a pushed page only a success sets the entries, so after a failed
// first fetch profileArray_ stays unset and the grid shows neither entries nor the empty text.
void FriendsHomePageViewController::profileFetched(bool success) {
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PERSONAL_GET_PROFILE_FAILED"));
    }
    if (isMeTab_) {
        // False, because a fetched profile is no new sign-in: an answer for someone else must not
        // switch the tab.
        takeSignedInUser(false);
        return;
    }
    if (success) {
        updateProfileArray();
    }
    updateUI();
}

// Actions.

void FriendsHomePageViewController::avatarAction() {
    // Without a picture address there is nothing for the image browser to open.
    if (!user_->icon_url) {
        return;
    }
    NotificationCenter::defaultCenter().post(Notification{kImageBrowerFromAvatar, std::any(*user_->icon_url), this, {}});
}

void FriendsHomePageViewController::messageAction() {
    auto conversation = std::make_shared<QVConversation>();
    conversation->fromUser = GlobalData::sharedInstance().user();
    conversation->type = QVConversation::kSingleChat;
    conversation->toUserOrGroup = user_->id;
    // The conversation announced is the one the manager hands back, not the one built here.
    const std::shared_ptr<QVConversation> stored = QVChatsManager::sharedInstance().insertConversation(conversation);
    NotificationCenter::defaultCenter().post(ViewController::kConversationMessage, stored);
}

void FriendsHomePageViewController::followAction() {
    // An unset follow state counts as not following, so the tap sends a follow.
    if (user_->followed.value_or(false)) {
        sendUnFollowCommandToServer();
    } else {
        sendFollowCommandToServer();
    }
}

void FriendsHomePageViewController::sendFollowCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // Shown only after the network check, because followFinished is what hides it again and runs
    // only for a request that was sent.
    showWaittingView();
    // The callback owns the record through user, so followFinished can change it even when the
    // page is gone. It also keeps the change on the account that was asked about.
    QVContactsManager::sharedInstance().requestFollowOfficialAccountToServer(
        user_, [weak = weakSelf(), user = user_](bool success) { followFinished(weak, *user, success, true); });
}

void FriendsHomePageViewController::sendUnFollowCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    QVContactsManager::sharedInstance().requestUnFollowOfficialAccountFromServer(
        user_, [weak = weakSelf(), user = user_](bool success) { followFinished(weak, *user, success, false); });
}

// The manager completes on the main thread, where the record is changed, also when the page
// went meanwhile. The fan count from the server is kept within its range: never below 0, never
// past the largest.
void FriendsHomePageViewController::followFinished(const std::weak_ptr<FriendsHomePageViewController>& page,
                                                   QVUser& user, bool success, bool follow) {
    if (success) {
        user.takeFollow(follow);
    }
    if (follow) {
        NotificationCenter::defaultCenter().post(kPublicAccountRefreshMessage);
    }
    // The waiting view goes on failure too; otherwise it would stay over the page.
    if (auto self = page.lock()) {
        self->hideWaittingView();
        self->updateUI();
    }
}

// A request that went out closes the request screen; the page stays a stranger's page.
void FriendsHomePageViewController::inviteAction() { pushScreen(AddFriendRequestViewController::friendRequest(user_)); }

void FriendsHomePageViewController::settingAction() { pushScreen(std::make_shared<SettingViewController>()); }

void FriendsHomePageViewController::moreOperationAction() {
    auto more = std::make_shared<FriendsMoreOperationViewController>();
    // The screen works on the page's own record, and updateUI derives the relation from it again
    // when the block is called.
    more->user = user_;
    more->operationBlock = [weak = weakSelf()] {
        if (auto self = weak.lock()) {
            self->updateUI();
        }
    };
    pushScreen(more);
}

void FriendsHomePageViewController::openFriendList() {
    auto friends = std::make_shared<ContactsViewController>();
    pushScreen(friends);
    friends->setupUI();
}

void FriendsHomePageViewController::openGroupList() { pushScreen(std::make_shared<GroupsViewController>()); }

void FriendsHomePageViewController::openOfficialAccounts() { pushScreen(std::make_shared<OfficialAccountsViewController>()); }

void FriendsHomePageViewController::openFans() { pushScreen(std::make_shared<FansViewController>()); }

void FriendsHomePageViewController::openDraftBox() { pushScreen(std::make_shared<PublishDraftBoxViewController>()); }

void FriendsHomePageViewController::openQRCard() { QRCodeViewController::push(getNavigationController(), user_); }

void FriendsHomePageViewController::pushScreen(const std::shared_ptr<UIViewController>& screen) {
    // With no navigation controller at hand the push is dropped silently.
    if (UINavigationController* navigation = getNavigationController()) {
        navigation->pushViewController(screen, true);
    }
}

// Gives the usage event for an entry, or nothing where the tap is not reported. Friends through
// votes count only on the Me tab; fans, drafts and QR card count on a pushed page of the signed-in
// user as well. This relies on the type constants keeping their order, with the own-only entries
// from kFans upwards.
std::optional<std::uint64_t> FriendsHomePageViewController::usageLabel(int type) const {
    const bool ownOnly = type >= FriendsHomePageCell::kFans;
    const bool reported = ownOnly ? HomePageRelation::isSignedInUser(*user_) : isMeTab_;
    // The range check also protects the table access below: a filler, 1001, would give index -1.
    if (!reported || type < FriendsHomePageCell::kFriends || type > FriendsHomePageCell::kQRCode) {
        return std::nullopt;
    }
    // Fans is type 1008, so index 6 and event 8; drafts is index 7 and event 6. The events do not
    // follow the grid's order.
    return kUsageLabels[type - FriendsHomePageCell::kFriends];
}

void FriendsHomePageViewController::profileChooseAction(int type) {
    using Cell = FriendsHomePageCell;
    // Asked at the time of the tap, since the signed-in user may have changed after the grid was
    // built.
    const bool own = HomePageRelation::isSignedInUser(*user_);
    switch (type) {
        case Cell::kFriends:
            openFriendList();
            break;
        case Cell::kGroups:
            openGroupList();
            break;
        case Cell::kFollows:
            openOfficialAccounts();
            break;
        // The three post lists get the page's user and so serve the own page and another person's
        // page alike.
        case Cell::kShows: {
            auto list = std::make_shared<FindPersonalShowViewController>();
            list->setUser(user_);
            pushScreen(list);
            break;
        }
        case Cell::kActivities: {
            auto list = std::make_shared<FindPersonalActivityViewController>();
            list->setUser(user_);
            pushScreen(list);
            break;
        }
        case Cell::kVotes: {
            auto list = std::make_shared<FindPersonalVoteViewController>();
            list->setUser(user_);
            pushScreen(list);
            break;
        }
        case Cell::kFans:
            // Returning rather than breaking skips the usage event too, so a refused tap is not
            // counted.
            if (!own || user_->role.value_or(0) != 1) {
                return;
            }
            openFans();
            break;
        case Cell::kDrafts:
        case Cell::kQRCode:
            if (!own) {
                return;
            }
            type == Cell::kDrafts ? openDraftBox() : openQRCard();
            break;
        default:
            return;
    }
    // Reached only by entries that were handled above.
    if (const std::optional<std::uint64_t> label = usageLabel(type)) {
        AnalyticsManager::sharedInstance().selfPageClickEvent(*label);
    }
}

// The Me tab sits inside the main screen, so its pushes go through the parent's navigation
// controller. A page without a living parent uses its own. A parent that has none yields null,
// with no fallback to the page's own, which is why callers check the result.
UINavigationController* FriendsHomePageViewController::getNavigationController() {
    if (const std::shared_ptr<UIViewController> main = parent()) {
        return main->navigationController();
    }
    return navigationController();
}

UIViewController* FriendsHomePageViewController::getImageBrowerContainViewController() {
    return getNavigationController();
}

void FriendsHomePageViewController::cancelAction() {
    // The Me tab never leaves: it lives with the main screen and follows every sign-in, so a
    // swipe in from the left edge over it ends none of its observations.
    if (isMeTab_) {
        return;
    }
    // All sources of updates are released before the base class carries on with the cancel.
    // countersKVO_ and userObservation_ are the page's own members and need their own reset.
    base_cleanKVO();
    countersKVO_.reset();
    userObservation_.reset();
    removeAllBroadcastObservers();
    QVViewController::cancelAction();
}

// The grid.

std::array<int, 3> FriendsHomePageViewController::entriesOfRow(std::size_t row) const {
    // Turns a row into three entry types and pads with fillers. With 8 entries, row 2 covers
    // indexes 6, 7 and 8; the last is past the end and becomes a filler. The result must always
    // have three values, since the cell draws that many slots.
    std::array<int, 3> types{};
    for (std::size_t slot = 0; slot < types.size(); ++slot) {
        const std::size_t index = row * types.size() + slot;
        types[slot] = profileArray_ && index < profileArray_->size() ? (*profileArray_)[index]
                                                                      : FriendsHomePageCell::kFiller;
    }
    return types;
}

std::size_t FriendsHomePageViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    const std::size_t entries = profileArray_ ? profileArray_->size() : 0;
    // Rounds up, so a partly filled row counts: 8 entries give (8 + 2) / 3 = 3 rows, 3 give 1 and
    // none give 0.
    return (entries + FriendsHomePageCell::kSlotsPerRow - 1) / FriendsHomePageCell::kSlotsPerRow;
}

std::shared_ptr<UITableViewCell> FriendsHomePageViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                            NSIndexPath indexPath) {
    // The properties must be set before setCellData, which reads the width and the user while it
    // builds the buttons.
    auto cell = std::make_shared<FriendsHomePageCell>();
    cell->tableWidth = tableView->frame().size.width;
    cell->user = user_;
    cell->itemChooseHandle = [weak = weakSelf()](int type) {
        if (auto self = weak.lock()) {
            self->profileChooseAction(type);
        }
    };
    cell->setCellData(entriesOfRow(indexPath.row));
    return cell;
}

std::optional<double> FriendsHomePageViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                     NSIndexPath) {
    // Must match the height the cell works out for its slots: 375 pt wide gives 375 / 3 * 0.8 =
    // 100 pt.
    return tableView->frame().size.width / FriendsHomePageCell::kSlotsPerRow * FriendsHomePageCell::kRowHeightRatio;
}

void FriendsHomePageViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void FriendsHomePageViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The header is built after the table, so a scroll may be reported before it exists.
    if (expandHeaderView_ && scrollView) {
        expandHeaderView_->scrollViewDidScroll(scrollView->contentOffset());
    }
}

std::shared_ptr<UIImage> FriendsHomePageViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVUtils::resizeImage(UIImage::imageNamed("nocontain_img"), CGSizeMake(80, 80));
}

std::optional<NSAttributedString> FriendsHomePageViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVEmptyListTitle::titleWithKey("PERSONAL_EMPTY_PROFILE");
}

std::optional<UIColor> FriendsHomePageViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return UIColor::whiteColor();
}

bool FriendsHomePageViewController::emptyDataSetShouldDisplay(UIScrollView*) {
    // An unset list means the entries are not known yet, and the empty text stays away. Only a
    // list known to be empty brings it up.
    return profileArray_ && profileArray_->empty();
}

bool FriendsHomePageViewController::emptyDataSetShouldAllowScroll(UIScrollView*) { return true; }

// The Me tab's guide.

void FriendsHomePageViewController::setupGuideView() {
    cleanGuideView();
    const std::shared_ptr<UIViewController> main = parent();
    const auto* mainScreen = dynamic_cast<const ViewController*>(main.get());
    if (QVGuideManager::sharedInstance().isGuide(QVGuideManager::kSelfHomePage) || !mainScreen ||
        !mainScreen->checkPersonalCenterVisable() || !tableView_) {
        return;
    }
    // The picture's position is worked out for an unscrolled table, so the table goes back to its
    // top first.
    tableView_->setContentOffset(CGPointMake(0, 0));
    UIView* over = main->view();
    const CGRect bounds = over->bounds();
    guideView_ = std::make_shared<UIView>(bounds);
    // The handler holds the page by a bare pointer, so the guide has to be removed before the page
    // is destroyed; the destructor does that.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { guideAction(); }, guideView_.get());
    auto dim = std::make_shared<UIView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    dim->setBackgroundColor(kGuideDim);
    dim->setAlpha(kGuideDimAlpha);
    dim->setUserInteractionEnabled(false);
    guideView_->addSubview(dim);

    // The picture's middle lies on the middle of the first row's icons.
    const double entryWidth = tableView_->frame().size.width / FriendsHomePageCell::kSlotsPerRow;
    // The sample button has the size, font and gap of a real entry, so its layout tells where the
    // icons lie without asking a cell.
    QVBtn sample(CGRectMake(0, 0, entryWidth, entryWidth * FriendsHomePageCell::kRowHeightRatio));
    sample.setUniqueText("DEMO");
    sample.titleLabel()->setFont(UIFont::systemFontOfSize(14));
    sample.setVDistance(FriendsHomePageCell::buttonGap());
    sample.setTopImageBottomText();
    const double iconMiddle = kHeaderHeight + CGRectGetMidY(sample.imageView()->frame());
    const std::shared_ptr<UIImage> picture = UIImage::imageNamed("guide_self_home_page_0");
    const CGSize pictureSize = picture->size();
    // Keeps the picture's proportions at full width: a 750 by 600 picture on a 375 pt screen
    // becomes 300 pt high and starts 150 pt above iconMiddle. A picture without width gets height
    // 0 instead of a division by zero.
    const double height =
        pictureSize.width > 0 ? bounds.size.width * pictureSize.height / pictureSize.width : 0;
    auto pictureView = std::make_shared<UIImageView>(CGRectMake(0, iconMiddle - height / 2, bounds.size.width, height));
    pictureView->setImage(picture);
    pictureView->setContentMode(UIViewContentMode::ScaleAspectFit);
    guideView_->addSubview(pictureView);
    over->addSubview(guideView_);
}

void FriendsHomePageViewController::cleanGuideView() {
    if (guideView_) {
        guideView_->removeFromSuperview();
        guideView_.reset();
    }
}

// Marks the guide as seen, so the check in setupGuideView keeps it from coming back.
void FriendsHomePageViewController::guideAction() {
    cleanGuideView();
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kSelfHomePage, true);
}

}  // namespace quelto
