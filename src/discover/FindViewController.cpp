/*
 * Runs three buttons that open post lists, driven by one table, slots(), that ties a picture,
 * title, action, button field and counter to each row. viewDidLoad sets up the bar and the counter
 * observers; setupUI makes the buttons, parked past the right edge, and until it has run the
 * methods that show, hide or mark them return early. viewVisable springs the buttons to their
 * resting places, and a finished spring has the red points read again from the counters. A tap
 * goes through its action to openList.
 */
#include "discover/FindViewController.h"

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/AnalyticsManager.h"
#include "core/QVUtils.h"
#include "discover/FindActivityViewController.h"
#include "discover/FindShowViewController.h"
#include "discover/FindVoteViewController.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtomManger.h"
#include "ui/SpringAnimation.h"
#include "ui/UIDevice.h"
#include "ui/UIImageView.h"
#include "ui/UIScreen.h"

namespace quelto {

// Buttons and counters are member pointers, so one static table serves any page and holds no page
// state. A row's place in the table also decides where its button rests and how long its spring
// waits.
struct FindViewController::Slot {
    const char* picture;
    const char* titleKey;
    void (FindViewController::*action)();
    std::shared_ptr<QVRedPointBtn> FindViewController::*button;
    Observable<std::int64_t> QVPublishAtomManger::*counter;
};

namespace {

constexpr double kSpringBounciness = 15;
constexpr double kSpringSpeed = 16;
constexpr double kSpringStagger = 0.1;
constexpr double kRedPointSide = 8;

// Phones of at least this height get the large buttons.
bool isTallPhone() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone &&
           UIScreen::mainScreen().bounds().size.height >= 568;
}

}  // namespace

void FindViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupNav();
    setupKVO();
}

void FindViewController::setupNav() {
    insertTitleBar(NSLocalizedString("MAIN_VIEW_TAB_ITEM_FIND"));
}

void FindViewController::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    countersKVO_ = std::make_unique<KVOController>();
    QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
    for (const Slot& slot : slots()) {
        // The observer holds the page weakly and ignores the value it is given: the queued block
        // reads the counters afresh, so several quick changes end in the latest state.
        // shared_from_this needs the page to be owned by a shared_ptr already, which rules out
        // calling this from a constructor.
        countersKVO_->observe<std::int64_t>(
            posts.*slot.counter, [weak = std::weak_ptr(std::static_pointer_cast<FindViewController>(
                                     shared_from_this()))](const std::int64_t&) {
                DispatchQueue::main().async([weak] {
                    if (auto self = weak.lock()) {
                        self->updateBtnRedPointState();
                    }
                });
            });
    }
}

double FindViewController::buttonSide() {
    return isTallPhone() ? 110 : 100;
}

UIFont FindViewController::titleFont() {
    return UIFont::boldSystemFontOfSize(isTallPhone() ? 15 : 14);
}

CGRect FindViewController::restingFrame(int row) {
    const CGSize size = view()->frame().size;
    const double side = buttonSide();
    // The height left under the bar by the three buttons is split into four equal gaps. With 458
    // points under the bar and a side of 110, the gap is (458 - 330) / 4 = 32, so the rows start
    // 32, 174 and 316 points below the bar and 32 remain at the bottom.
    const double gap = (size.height - kTitleBarHeight - 3 * side) / 4;
    return CGRectMake((size.width - side) / 2, kTitleBarHeight + gap + row * (side + gap), side,
                      side);
}

std::shared_ptr<QVRedPointBtn> FindViewController::makeButton(const Slot& slot) {
    // The row is the distance from the table's start, so `slot` must be the element inside slots()
    // itself; a copy would give a meaningless number.
    const std::size_t row = static_cast<std::size_t>(&slot - slots().data());
    const CGRect resting = restingFrame(static_cast<int>(row));
    // Only x differs from the resting frame: the button starts just past the view's right edge, so
    // its later spring is a purely sideways move.
    auto button = QVUtils::insertRedPointBtn(
        CGRectMake(view()->frame().size.width, resting.origin.y, resting.size.width,
                   resting.size.height),
        NSLocalizedString(slot.titleKey), view());
    button->setUniqueImage(UIImage::imageNamed(slot.picture));
    button->setTopImageBottomText();
    button->setTitleColor(UIColor::colorWithWhite(0.4, 1), UIControlStateNormal);
    button->setTitleColor(UIColor(0.56, 0.56, 0.58, 1), UIControlStateHighlighted);
    button->titleLabel()->setFont(titleFont());
    button->addTarget(this, slot.action, UIControlEventTouchUpInside);
    return button;
}

void FindViewController::setupUI() {
    for (const Slot& slot : slots()) {
        this->*slot.button = makeButton(slot);
    }
}

void FindViewController::showSpringAnimation(QVRedPointBtn& button, CGRect target,
                                             double beginTime) {
    auto spring = std::make_shared<SpringAnimation>();
    spring->toValue = target;
    spring->springBounciness = kSpringBounciness;
    spring->springSpeed = kSpringSpeed;
    spring->beginDelay = beginTime;
    spring->completionBlock = [weak = std::weak_ptr(std::static_pointer_cast<FindViewController>(
                                   shared_from_this()))](bool finished) {
        // The red points come back only once the buttons have landed: a spring stopped as the
        // tab is left lands nothing.
        if (auto self = weak.lock(); self && finished) {
            self->updateBtnRedPointState();
        }
    };
    SpringAnimation::addToView(button, std::move(spring));
}

void FindViewController::viewVisable() {
    int row = 0;
    for (const Slot& slot : slots()) {
        QVRedPointBtn* button = (this->*slot.button).get();
        if (!button) {
            return;
        }
        button->showRedImageView(false);
        button->setHidden(false);
        // The target is worked out from the view's present size at each visit. The delays are 0,
        // 0.1 and 0.2, so the buttons set off from top to bottom.
        showSpringAnimation(*button, restingFrame(row), row * kSpringStagger);
        ++row;
    }
}

void FindViewController::viewInVisable() {
    for (const Slot& slot : slots()) {
        QVRedPointBtn* button = (this->*slot.button).get();
        if (!button) {
            return;
        }
        // A spring still waiting for its turn would land the hidden button and its red point.
        SpringAnimation::removeFromView(*button);
        // Parked past the right edge again, where the next viewVisable starts its spring from.
        CGRect frame = button->frame();
        frame.origin.x = view()->frame().size.width;
        button->setFrame(frame);
        button->showRedImageView(false);
        button->setHidden(true);
    }
}

void FindViewController::updateBtnRedPointState() {
    QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
    for (const Slot& slot : slots()) {
        QVRedPointBtn* button = (this->*slot.button).get();
        if (!button) {
            return;
        }
        if ((posts.*slot.counter).get() <= 0) {
            button->showRedImageView(false);
            continue;
        }
        button->showRedImageView(true);
        // The point's left edge meets the picture's right edge, level with its top: a picture at x
        // 20 and 70 wide puts the 8-point square at x 90.
        const CGRect picture = button->imageView()->frame();
        button->changeRedImageViewFrame(
            CGRectMake(CGRectGetMaxX(picture), picture.origin.y, kRedPointSide, kRedPointSide));
        button->changeImageViewColor(kRedPointColor);
    }
}

void FindViewController::activityAction() {
    openList(ListKind::Activities);
}

void FindViewController::voteAction() {
    openList(ListKind::Votes);
}

void FindViewController::showAction() {
    openList(ListKind::Shows);
}

namespace {

std::shared_ptr<UIViewController> allUsersList(FindViewController::ListKind kind) {
    switch (kind) {
        case FindViewController::ListKind::Activities:
            return std::make_shared<FindActivityViewController>();
        case FindViewController::ListKind::Votes:
            return std::make_shared<FindVoteViewController>();
        // Leaves the switch for the return below, so the function returns a list whatever value it
        // is given.
        case FindViewController::ListKind::Shows:
            break;
    }
    return std::make_shared<FindShowViewController>();
}

}  // namespace

void FindViewController::openList(ListKind kind) {
    const auto main = parent();
    if (UINavigationController* navigation = main ? main->navigationController() : nullptr) {
        navigation->pushViewController(allUsersList(kind), true);
    }
    // Recorded even when there was no navigation to push on. The number sent is the enumerator's
    // position, 0 for activities, 1 for votes and 2 for shows, so reordering ListKind would change
    // what is recorded.
    AnalyticsManager::sharedInstance().findPageClickEvent(static_cast<std::uint64_t>(kind));
}

const std::array<FindViewController::Slot, 3>& FindViewController::slots() {
    static const std::array<Slot, 3> kSlots = {{
        {"found_activity", "FIND_PAGE_ACTIVITY", &FindViewController::activityAction,
         &FindViewController::activityBtn_, &QVPublishAtomManger::activityUpdateCount},
        {"found_vote", "FIND_PAGE_VOTE", &FindViewController::voteAction,
         &FindViewController::voteBtn_, &QVPublishAtomManger::voteUpdateCount},
        {"found_show", "FIND_PAGE_SHOW", &FindViewController::showAction,
         &FindViewController::showBtn_, &QVPublishAtomManger::blogUpdateCount},
    }};
    return kSlots;
}

}  // namespace quelto
