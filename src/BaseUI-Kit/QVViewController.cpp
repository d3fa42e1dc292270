/*
 * Gives screens a common base: a title bar with buttons, ways to leave the navigation stack, page
 * logging, observers and a waiting indicator. The back button and the left-edge swipe both go
 * through cancelAction. The ways to show the indicator share showWaittingIndicator, which first
 * clears the earlier one, so a screen holds at most one. releaseRetain ends observations,
 * indicator and broadcasts while the screen still exists.
 */
#include "BaseUI-Kit/QVViewController.h"

#include <chrono>

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NSStringFromClass.h"
#include "services/UsageAnalytics.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace quelto {
namespace {

// The newest indicator's animated picture, one per context.
struct AnimationImageViewSlot {
    // Weak, so the slot does not keep the picture alive after its indicator has gone;
    // animationImageView then gives null.
    std::weak_ptr<UIImageView> view;
};

}  // namespace

// The hide timer's callback uses this object, so the timer has to be stopped before the object
// goes.
QVViewController::~QVViewController() { hideWaittingView(); }

// An override has to call this one, or the screen gets neither the white background nor the edge
// swipe.
void QVViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed(1.0, 1.0, 1.0, 1.0));
    setupEdgePanGesture();
}

void QVViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // typeid of the object gives the actual screen's class, so a subclass is logged under its own
    // name. viewDidDisappear derives the name in the same way, which lets the begin and the end
    // match.
    UsageAnalytics::sharedInstance().beginLogPageView(NSStringFromClass(typeid(*this)));
}

void QVViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    UsageAnalytics::sharedInstance().endLogPageView(NSStringFromClass(typeid(*this)));
}

// Dropping the controller ends all its observations.
void QVViewController::base_cleanKVO() { kvoController_.reset(); }

// An existing controller is kept, so a second call does not drop observations already made. For a
// fresh start, call base_cleanKVO first.
void QVViewController::base_setupKVO() {
    if (!kvoController_) {
        kvoController_ = std::make_unique<KVOController>();
    }
}

void QVViewController::releaseRetain() {
    base_cleanKVO();
    hideWaittingView();
    removeAllBroadcastObservers();
}

UINavigationBar* QVViewController::insertTitleBar(const std::string& title) {
    auto bar = std::make_shared<UINavigationBar>(
        CGRectMake(0, 0, view()->frame().size.width, kTitleBarHeight));
    bar->setBarTintColor(UIColor::fromRGB(46, 183, 144));
    bar->setTranslucent(false);
    view()->addSubview(bar);
    constexpr double kStatusBarHeight = 24;
    auto label = QVUtils::insertLabel(
        CGRectMake(0, kStatusBarHeight, bar->frame().size.width, kTitleBarHeight - kStatusBarHeight),
        title, bar.get());
    label->setFont(UIFont::boldSystemFontOfSize(18));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAccessibilityTraits(UIAccessibilityTraitHeader);
    // The view keeps the bar as its subview, so this plain pointer is good only while the bar
    // stays there.
    return bar.get();
}

QVBtn* QVViewController::insertBackButton(UIView* bar) {
    // The 24 is the status bar's height, as in insertTitleBar, so the square button fills the rest
    // of the bar.
    constexpr double kSide = kTitleBarHeight - 24;
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, kSide, kSide), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    return back.get();
}

QVBtn* QVViewController::insertAddButton(UIView* bar, std::function<void()> action) {
    constexpr double kSide = kTitleBarHeight - 24;
    auto add = QVUtils::insertBgImgBtn(CGRectMake(bar->frame().size.width - kSide, 24, kSide, kSide),
                                       UIImage::imageNamed("icon_add_default"), bar);
    add->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_ADD"));
    add->setBackgroundImage(UIImage::imageNamed("icon_add_press"), UIControlStateHighlighted);
    // `action` must be callable: an empty function would throw on the tap.
    add->addTarget(this, [action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    return add.get();
}

std::shared_ptr<UIButton> QVViewController::insertBarTextButton(UIView* bar, const std::string& title,
                                                                std::function<void()> action) {
    constexpr double kTop = 24;
    // Text 40 pt wide gives a button of 50, which in a bar 320 wide starts at 260 and ends 10 pt
    // before the edge.
    const double width = QVUtils::computeTextSize(title, UIFont::systemFontOfSize(15), CGSizeMake(1000, 40)).width + 10;
    auto button = std::make_shared<UIButton>(
        CGRectMake(bar->frame().size.width - 10 - width, kTop, width, kTitleBarHeight - kTop));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    button->addTarget(this, [action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    bar->addSubview(button);
    return button;
}

UINavigationBar* QVViewController::insertTitleBarWithBackButton(const std::string& title) {
    UINavigationBar* bar = insertTitleBar(title);
    insertBackButton(bar);
    return bar;
}

// isViewLoaded is asked first because view() would load the view merely to answer.
bool QVViewController::isViewVisable() { return isViewLoaded() && view()->window() != nullptr; }

void QVViewController::cancelAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// The top screen leaves by the usual animated pop. One lower down is taken out of the stack
// without animation and the screens above it stay: A, this, B becomes A, B.
void QVViewController::leaveNavigationStack() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    if (navigation->topViewController() == this) {
        cancelAction();
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> screens = navigation->viewControllers();
    std::erase_if(screens, [this](const std::shared_ptr<UIViewController>& screen) { return screen.get() == this; });
    // The stack may have held the last reference to this screen, so no member may be used after
    // this call.
    navigation->setViewControllers(std::move(screens), false);
}

void QVViewController::observeBroadcast(std::string name, NotificationCenter::Handler handler) {
    // The registration lasts as long as its token, so the token is stored with the screen instead
    // of being dropped here.
    broadcastObservers_.keep(NotificationCenter::defaultCenter().addObserver(std::move(name), std::move(handler)));
}

// The waiting indicator.

void QVViewController::showWaittingIndicator() {
    // The earlier indicator's timer goes with it; left running, it would hide the new indicator
    // too soon.
    hideWaittingView();
    progressView_ = ProgressHUD::showHUDAddedTo(view(), true);
    progressView_->color = UIColor::clearColor();
    progressView_->mode = ProgressHUDMode::CustomView;
    progressView_->setCustomView(generateGIFProgressHUD());
}

void QVViewController::showWaittingView() {
    showWaittingIndicator();
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kWaittingAutoHideSeconds));
    // Set after showWaittingIndicator, whose clearing would otherwise cancel this timer at once.
    progressTimer_ = Timer::scheduled(wait, false, [this] { hideWaittingView(); });
}

void QVViewController::showWaittingViewWithTitle(const std::string& title) {
    showWaittingView();
    progressView_->labelText = title;
}

// With no timer started, the indicator stays until hideWaittingView removes it or another one
// replaces it.
void QVViewController::showWaittingViewWithOutAutoDismiss() { showWaittingIndicator(); }

void QVViewController::showWaittingViewWithBlock(std::function<void()> block) {
    // Started without the hide timer, so a long block does not lose its indicator halfway.
    showWaittingIndicator();
    progressView_->showWhileExecuting(std::move(block), true);
}

// Does nothing when no indicator is held, so it can be called at any time. The view and the timer
// are tested separately because some indicators have no timer.
void QVViewController::hideWaittingView() {
    if (progressView_) {
        progressView_->removeFromSuperview();
        progressView_.reset();
    }
    if (progressTimer_) {
        progressTimer_->invalidate();
        progressTimer_.reset();
    }
}

std::shared_ptr<UIImageView> QVViewController::generateGIFProgressHUD() {
    auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 80, 80));
    imageView->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_LOADING"));
    std::vector<std::shared_ptr<UIImage>> frames;
    // The pictures are numbered from 1, and the last number is included. The count must be at
    // least 1, since front() below needs a frame.
    for (int number = 1; number <= kWaittingFrameCount; ++number) {
        frames.push_back(UIImage::imageNamed("load_" + std::to_string(number)));
    }
    imageView->setImage(frames.front());
    imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView->setAnimationImages(std::move(frames));
    imageView->setAnimationDuration(3.0);
    // 0 repeats without end; one round through the frames takes the 3 seconds set above.
    imageView->setAnimationRepeatCount(0);
    imageView->startAnimating();
    AppContext::current().shared<AnimationImageViewSlot>().view = imageView;
    return imageView;
}

std::shared_ptr<UIImageView> QVViewController::animationImageView() {
    return AppContext::current().shared<AnimationImageViewSlot>().view.lock();
}

// The left-edge swipe.

void QVViewController::setupEdgePanGesture() {
    auto recognizer = std::make_shared<UIScreenEdgePanGestureRecognizer>();
    recognizer->edges = UIRectEdgeLeft;
    recognizer->addTarget(this, &QVViewController::edgePanGestureEvent);
    // As the delegate, the screen is asked how this swipe ranks against other gestures.
    recognizer->setDelegate(this);
    view()->addGestureRecognizer(std::move(recognizer));
}

void QVViewController::edgePanGestureEvent(UIScreenEdgePanGestureRecognizer* recognizer) {
    // Began comes once in a swipe. Acting on the later states too could pop several screens with
    // one gesture.
    if (recognizer && recognizer->state() == UIGestureRecognizerState::Began) {
        cancelAction();
    }
}

bool QVViewController::gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                 UIGestureRecognizer* /*other*/) {
    // True makes other recognizers, such as a list's scrolling, wait until the edge swipe has
    // failed, so a drag from the left edge goes back instead of moving the content. Other kinds of
    // recognizer that ask here get no such priority.
    return dynamic_cast<UIScreenEdgePanGestureRecognizer*>(recognizer) != nullptr;
}

}  // namespace quelto
