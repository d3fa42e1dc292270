/*
 * Keeps a tree of views and answers what follows from it: which view a point hits, where a point
 * lies in another view, which window a view hangs in, who holds the keyboard focus. Ownership runs
 * downwards through shared pointers and superview_ is a bare back pointer, so insertion, removal
 * and destruction have to keep the two in step. A layout mark climbs to the root, which queues
 * itself if it is a window; the end of the run loop's turn then walks down through the flagged
 * branches. Focus and the queue of windows are shared per application context, not per view.
 */
#include "ui/UIView.h"

#include <algorithm>

#include "foundation/AppContext.h"
#include "foundation/Autorelease.h"
#include "foundation/RunLoop.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIViewAnimator.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// The keyboard focus of one application context.
struct FirstResponderSlot {
    // Weak, so that focus does not keep a view alive; once the view is gone the slot reads as no
    // focus at all.
    std::weak_ptr<UIView> view;
};

FirstResponderSlot& firstResponderSlot() { return AppContext::current().shared<FirstResponderSlot>(); }

// The windows of one application context that hold views marked for layout; laid out at the
// end of every turn of the main run loop.
class LayoutPass {
public:
    // Layout may mark views again (a subview resized by its parent); those are laid out in
    // further rounds of the same turn, within a bound so a view that always marks itself
    // cannot hold the loop.
    static constexpr int kMaxRounds = 8;

    // The callback captures this, so the pass has to stay at one address for as long as it
    // observes the loop.
    LayoutPass() : turnEnd_(AppContext::current().mainRunLoop().observeTurnEnd([this] { run(); })) {}

    // Keeps no check for duplicates: layoutScheduled_ on the window does that. A window laid out
    // by hand while queued may get in twice, and the second visit then returns at its cleared
    // flag.
    void schedule(std::weak_ptr<UIView> window) { windows_.push_back(std::move(window)); }

private:
    void run() {
        // Windows still marking themselves after the eighth round stay in windows_ and are taken
        // up at the end of the next turn.
        for (int round = 0; round < kMaxRounds && !windows_.empty(); ++round) {
            // The list is emptied before the walk, because layout may call schedule; those windows
            // land in the fresh list for the next round instead of growing the one being iterated.
            for (const auto& weak : std::exchange(windows_, {})) {
                if (const auto window = weak.lock()) {
                    window->layoutIfNeeded();
                }
            }
        }
    }

    std::vector<std::weak_ptr<UIView>> windows_;
    ObserverToken turnEnd_;
};


}  // namespace

UIView::UIView(CGRect frame) : frame_(frame), layer_(CALayer::layer()) { layer_->frame = frame; }

// Subviews and recognisers may have other owners and outlive this view, so their bare pointers
// back to it are cleared. No move handlers are called here.
UIView::~UIView() {
    for (const auto& view : subviews_) {
        view->superview_ = nullptr;
    }
    for (const auto& recognizer : recognizers_) {
        recognizer->setView(nullptr);
    }
}

void UIView::setFrame(CGRect frame) {
    if (frame == frame_) {
        return;
    }
    // Subviews are placed relative to this view, so a mere move leaves their layout valid; only a
    // new size marks it.
    const bool resized = frame.size != frame_.size;
    frame_ = frame;
    layer_->frame = frame;
    if (resized) {
        setNeedsLayout();
    }
}

// Resizes around the centre: a frame of (10, 10, 100, 50) given bounds of 60 by 30 has its middle
// at (60, 35) and becomes (30, 20, 60, 30). A change of origin alone shifts what the subviews'
// coordinates mean without marking layout.
void UIView::setBounds(CGRect bounds) {
    boundsOrigin_ = bounds.origin;
    const CGPoint middle = center();
    setFrame(CGRectMake(middle.x - bounds.size.width / 2, middle.y - bounds.size.height / 2, bounds.size.width,
                        bounds.size.height));
}

void UIView::setCenter(CGPoint center) {
    setFrame(CGRectMake(center.x - frame_.size.width / 2, center.y - frame_.size.height / 2, frame_.size.width,
                        frame_.size.height));
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
    backgroundColor_ = color;
    layer_->backgroundColor = color;
}

// The nearest colour wins, starting with the view's own; with none set up to the root there is no
// tint.
std::optional<UIColor> UIView::tintColor() const {
    for (const UIView* view = this; view; view = view->superview_) {
        if (view->tintColor_) {
            return view->tintColor_;
        }
    }
    return std::nullopt;
}

void UIView::addSubview(std::shared_ptr<UIView> view) { insertSubview(std::move(view), subviews_.size()); }

void UIView::insertSubview(std::shared_ptr<UIView> view, std::size_t index) {
    // Refusing an ancestor keeps the tree free of cycles; the loops that climb superview_ to the
    // root would otherwise never end.
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        return;
    }
    // Within the same parent this is only a change of order, so no move handlers run. A view that
    // comes from another parent is fully removed first, and its tree hears of leaving the old
    // window before it hears of the new one.
    if (view->superview_ == this) {
        subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(indexOf(view.get())));
    } else {
        view->removeFromSuperview();
        view->willMoveToSuperview(this);
    }
    const UIWindow* windowBefore = view->window();
    const bool moved = view->superview_ != this;
    view->superview_ = this;
    // The pointer is moved into the vector below, so the handlers are reached through this
    // reference.
    UIView& added = *view;
    // The clamp covers a view re-added to its own parent: with three subviews addSubview passes 3,
    // but the erase above has left two, so the view goes in at 2, the end.
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
                     std::move(view));
    if (moved) {
        added.didMoveToSuperview();
        added.tellWindowChange(windowBefore);
    }
    // Marks made while the view was outside this tree never reached the new ancestors; without
    // this the layout walk would pass the branch by.
    if (added.subtreeNeedsLayout_) {
        added.markAncestorsForLayout();
    }
}

// If the sibling is not a subview here, the view goes to the very bottom.
void UIView::insertSubviewBelowSubview(std::shared_ptr<UIView> view, const UIView* sibling) {
    const std::size_t index = indexOf(sibling);
    insertSubview(std::move(view), index == subviews_.size() ? 0 : index);
}

// If the sibling is not a subview here, the view goes on top of all the others.
void UIView::insertSubviewAboveSubview(std::shared_ptr<UIView> view, const UIView* sibling) {
    const std::size_t index = indexOf(sibling);
    insertSubview(std::move(view), index == subviews_.size() ? index : index + 1);
}

void UIView::removeFromSuperview() {
    UIView* parent = superview_;
    if (!parent) {
        return;
    }
    // The parent's pointer may be the last owner; this copy keeps the view alive past the erase,
    // while its handlers still run.
    std::shared_ptr<UIView> self = parent->subviews_[parent->indexOf(this)];
    const UIWindow* windowBefore = window();
    willMoveToSuperview(nullptr);
    // Focus inside the branch is given up while the branch is still attached. The answer is not
    // looked at, so a refusal does not stop the removal.
    if (UIView* responder = currentFirstResponder(); responder && responder->isDescendantOfView(this)) {
        responder->resignFirstResponder();
    }
    // The index is looked up again because the handlers above may have changed the parent's list.
    parent->subviews_.erase(parent->subviews_.begin() + static_cast<std::ptrdiff_t>(parent->indexOf(this)));
    superview_ = nullptr;
    didMoveToSuperview();
    tellWindowChange(windowBefore);
    autorelease(std::move(self));
}

void UIView::tellWindowChange(const UIWindow* before) {
    if (window() == before) {
        return;
    }
    // Depth-first, parents first. A view removed by a handler lives on until the loop's turn ends.
    std::vector<UIView*> pending{this};
    while (!pending.empty()) {
        UIView* view = pending.back();
        pending.pop_back();
        view->didMoveToWindow();
        // Pushed in reverse so that the first subview is popped first: with subviews A and B, and
        // C inside A, the order is this view, A, C, B.
        for (auto child = view->subviews_.rbegin(); child != view->subviews_.rend(); ++child) {
            pending.push_back(child->get());
        }
    }
}

void UIView::bringSubviewToFront(const UIView* view) {
    const std::size_t index = indexOf(view);
    if (index < subviews_.size()) {
        // Rotating keeps the others in order: B brought forward in A, B, C, D gives A, C, D, B. An
        // unknown view changes nothing.
        std::rotate(subviews_.begin() + static_cast<std::ptrdiff_t>(index),
                    subviews_.begin() + static_cast<std::ptrdiff_t>(index) + 1, subviews_.end());
    }
}

void UIView::sendSubviewToBack(const UIView* view) {
    const std::size_t index = indexOf(view);
    if (index < subviews_.size()) {
        // Only the part up to the view turns: C sent back in A, B, C, D gives C, A, B, D.
        std::rotate(subviews_.begin(), subviews_.begin() + static_cast<std::ptrdiff_t>(index),
                    subviews_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
}

// A view counts as its own descendant, which the focus checks in removeFromSuperview and
// endEditing rely on.
bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* at = this; at; at = at->superview_) {
        if (at == view) {
            return true;
        }
    }
    return false;
}

UIWindow* UIView::window() const {
    const UIView* root = this;
    while (root->superview_) {
        root = root->superview_;
    }
    return const_cast<UIView*>(root)->asWindow();
}

bool UIView::isShownInWindow() const {
    for (const UIView* at = this; at; at = at->superview_) {
        if (at->hidden_) {
            return false;
        }
    }
    return window() != nullptr;
}

bool UIView::pointInside(CGPoint point) const { return CGRectContainsPoint(bounds(), point); }

UIView* UIView::hitTest(CGPoint point) {
    // The platform's threshold: a view this transparent lets touches through.
    constexpr double kTouchableAlpha = 0.01;
    if (hidden_ || !userInteractionEnabled_ || alpha_ < kTouchableAlpha || !pointInside(point)) {
        return nullptr;
    }
    // Walked on a copy, since hitTest is virtual and an override that changes the subviews would
    // invalidate the iterators.
    const auto children = subviews_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const UIView& child = **it;
        // From this view's coordinates to the child's: with a child frame origin of (20, 30) and
        // bounds origin of (0, 100), the point (25, 40) becomes (5, 110).
        const CGPoint inChild = CGPointMake(point.x - child.frame_.origin.x + child.boundsOrigin_.x,
                                            point.y - child.frame_.origin.y + child.boundsOrigin_.y);
        if (UIView* hit = (*it)->hitTest(inChild)) {
            return hit;
        }
    }
    return this;
}

// Undoes the step made in hitTest once per level, so (5, 110) in that child is (25, 40) in its
// parent. The root's own frame is left out: the result is in the root's coordinates, not its
// surroundings'.
CGPoint UIView::pointInRoot(CGPoint point) const {
    for (const UIView* at = this; at->superview_; at = at->superview_) {
        point.x += at->frame_.origin.x - at->boundsOrigin_.x;
        point.y += at->frame_.origin.y - at->boundsOrigin_.y;
    }
    return point;
}

// Views only shift their contents, never scale or turn them, so subtracting where this view's zero
// point lands in the root is enough.
CGPoint UIView::pointFromRoot(CGPoint point) const {
    const CGPoint origin = pointInRoot(CGPoint{});
    return CGPointMake(point.x - origin.x, point.y - origin.y);
}

// Goes by way of the root, so the result only means something when both views hang in the same
// tree.
CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    const CGPoint inRoot = pointInRoot(point);
    return view ? view->pointFromRoot(inRoot) : inRoot;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    return pointFromRoot(view ? view->pointInRoot(point) : point);
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
    return CGRect{convertPointToView(rect.origin, view), rect.size};
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
    return CGRect{convertPointFromView(rect.origin, view), rect.size};
}

UIView* UIView::viewWithTag(int tag) {
    return findView([tag](UIView& view) { return view.tag() == tag; });
}

UIView* UIView::findViewByName(const std::string& name) {
    return findView([&name](UIView& view) { return view.name() == name; });
}

// Stops at the first match, while a matcher that always says false visits the whole tree, as
// findViewsOfType does. The matcher must not add or remove subviews: the list is walked in place.
UIView* UIView::findView(const std::function<bool(UIView&)>& matches) {
    if (matches(*this)) {
        return this;
    }
    for (const auto& view : subviews_) {
        if (UIView* found = view->findView(matches)) {
            return found;
        }
    }
    return nullptr;
}

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    subtreeNeedsLayout_ = true;
    markAncestorsForLayout();
}

void UIView::markAncestorsForLayout() {
    UIView* root = this;
    for (; root->superview_; root = root->superview_) {
        root->superview_->subtreeNeedsLayout_ = true;
    }
    // A root that is no window is not queued; the flags stay set and insertSubview passes them on
    // when the tree is attached.
    if (root->layoutScheduled_ || !root->asWindow()) {
        return;
    }
    AppContext* context = AppContext::currentOrNull();
    // Empty while no shared pointer owns the window yet, as inside its constructor. The window
    // then stays unscheduled and a later mark tries again.
    std::weak_ptr<UIView> window = root->weak_from_this();
    if (context && !window.expired()) {
        root->layoutScheduled_ = true;
        context->shared<LayoutPass>().schedule(std::move(window));
    }
}

void UIView::layoutIfNeeded() {
    // Cleared before any layout runs, so that a mark made during it can queue the window for
    // another round.
    layoutScheduled_ = false;
    if (!subtreeNeedsLayout_) {
        return;
    }
    subtreeNeedsLayout_ = false;
    if (needsLayout_) {
        // Cleared before the call, not after, or a mark the view sets on itself inside
        // layoutSubviews would be lost.
        needsLayout_ = false;
        layoutSubviews();
    }
    const auto children = subviews_;
    for (const auto& view : children) {
        view->layoutIfNeeded();
    }
}

// Without an override the fitting size is the present one, so sizeToFit changes nothing.
CGSize UIView::sizeThatFits(CGSize /*size*/) const { return frame_.size; }

void UIView::sizeToFit() {
    const CGSize size = sizeThatFits(CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX));
    setFrame(CGRect{frame_.origin, size});
}

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
    if (!recognizer || recognizer->view() == this) {
        return;
    }
    if (UIView* previous = recognizer->view()) {
        // A recogniser belongs to one view at a time. The removal sets its view to null, so it has
        // to come before setView(this).
        previous->removeGestureRecognizer(recognizer.get());
    }
    recognizer->setView(this);
    recognizers_.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
    const auto found = std::find_if(recognizers_.begin(), recognizers_.end(),
                                    [recognizer](const auto& held) { return held.get() == recognizer; });
    if (found != recognizers_.end()) {
        (*found)->setView(nullptr);
        // Handed over rather than dropped, so a recogniser can be removed from inside its own
        // handler.
        autorelease(std::move(*found));
        recognizers_.erase(found);
    }
}

bool UIView::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) {
        return false;
    }
    if (isFirstResponder()) {
        return true;
    }
    // The old holder gives up first; if it refuses, focus stays where it was and this view reports
    // failure.
    if (UIView* current = currentFirstResponder(); current && !current->resignFirstResponder()) {
        return false;
    }
    firstResponderSlot().view = weak_from_this();
    return true;
}

void UIView::touchesBegan(const UITouch& touch) {
    if (UIView* parent = superview()) {
        parent->touchesBegan(touch);
    }
}

void UIView::touchesEnded(const UITouch& touch) {
    if (UIView* parent = superview()) {
        parent->touchesEnded(touch);
    }
}

void UIView::touchesCancelled(const UITouch& touch) {
    if (UIView* parent = superview()) {
        parent->touchesCancelled(touch);
    }
}

bool UIView::resignFirstResponder() {
    if (isFirstResponder()) {
        firstResponderSlot().view.reset();
    }
    return true;
}

bool UIView::isFirstResponder() const { return currentFirstResponder() == this; }

UIView* UIView::currentFirstResponder() {
    AppContext* context = AppContext::currentOrNull();
    // The locked pointer is released on return, so the caller gets a plain pointer that does not
    // keep the view alive.
    return context ? context->shared<FirstResponderSlot>().view.lock().get() : nullptr;
}

bool UIView::endEditing(bool /*force*/) {
    UIView* responder = currentFirstResponder();
    // True when no focus lies inside this view; otherwise the responder's own answer counts,
    // whatever force says.
    return !responder || !responder->isDescendantOfView(this) || responder->resignFirstResponder();
}

std::size_t UIView::indexOf(const UIView* view) const {
    const auto found = std::find_if(subviews_.begin(), subviews_.end(),
                                    [view](const auto& held) { return held.get() == view; });
    // A view that is not held gives subviews_.size(), which callers have to test for before using
    // it as a position.
    return static_cast<std::size_t>(found - subviews_.begin());
}

void UIView::animateWithDuration(double duration, const Animations& animations, Completion completion) {
    UIViewAnimator::current().run(duration, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions /*options*/,
                                 const Animations& animations, Completion completion) {
    UIViewAnimator::current().run(duration, delay, animations, std::move(completion));
}

namespace {

std::shared_ptr<CATransition> transitionFor(double duration, UIViewAnimationOptions options) {
    auto transition = std::make_shared<CATransition>();
    transition->duration = duration;
    // The mask keeps bits 20 to 22, so curve bits do not disturb the choice: FlipFromRight with
    // CurveLinear still gives "flip", "fromRight". No transition, a curl and a cross-dissolve all
    // end as "fade".
    switch (options & (7u << 20)) {
        case UIViewAnimationOptionTransitionFlipFromTop: transition->type = "flip"; transition->subtype = "fromTop"; break;
        case UIViewAnimationOptionTransitionFlipFromBottom: transition->type = "flip"; transition->subtype = "fromBottom"; break;
        case UIViewAnimationOptionTransitionFlipFromLeft: transition->type = "flip"; transition->subtype = "fromLeft"; break;
        case UIViewAnimationOptionTransitionFlipFromRight: transition->type = "flip"; transition->subtype = "fromRight"; break;
        default: transition->type = "fade"; break;
    }
    return transition;
}

}  // namespace

void UIView::transitionWithView(UIView* view, double duration, UIViewAnimationOptions options,
                                const Animations& animations, Completion completion) {
    // Without a view nothing is recorded, but the animations and the completion are still handed
    // on.
    if (view) {
        view->layer().addAnimation(transitionFor(duration, options), "transition");
    }
    UIViewAnimator::current().run(duration, 0, animations, std::move(completion));
}

void UIView::transitionFromView(UIView* from, const std::shared_ptr<UIView>& to, double duration,
                                UIViewAnimationOptions options, Completion completion) {
    // Returns before the animator is involved, so the completion is not called either.
    if (!from || !to) {
        return;
    }
    const auto swap = [from, to] {
        if (UIView* parent = from->superview()) {
            // Inserted before `from` leaves, while its position can still be found: a new `to`
            // turns A, from, B into A, from, to, B and then A, to, B. If `from` has no superview,
            // nothing is swapped.
            parent->insertSubviewAboveSubview(to, from);
            from->removeFromSuperview();
        }
    };
    to->layer().addAnimation(transitionFor(duration, options), "transition");
    UIViewAnimator::current().run(duration, 0, swap, std::move(completion));
}

}  // namespace quelto
