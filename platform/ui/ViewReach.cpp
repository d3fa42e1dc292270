/*
 * Answers questions about where a view shows and what a touch on it reaches, by walking up its
 * superviews or down its subviews. Rectangles are compared in window coordinates, and casts to the
 * control, cell and text classes tell which views act on a tap. Nothing is stored, so an answer
 * holds only until the tree changes.
 */
#include "ui/ViewReach.h"

#include <algorithm>

#include "ui/UIControl.h"
#include "ui/UIScrollView.h"
#include "ui/UITableViewCell.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// Below this a view is as good as invisible; hit-testing skips it too.
constexpr double kVisibleAlpha = 0.01;

}  // namespace

CGRect ViewReach::reachableRect(const UIView& view) {
    CGRect rect = view.convertRectToView(view.bounds(), nullptr);
    // Once no width is left, further ancestors cannot bring any back, so the walk ends early.
    for (const UIView* ancestor = view.superview(); ancestor && CGRectGetWidth(rect) > 0;
         ancestor = ancestor->superview()) {
        // Each ancestor cuts the rectangle, whether or not it clips its subviews when drawn.
        rect = CGRectIntersection(rect, ancestor->convertRectToView(ancestor->bounds(), nullptr));
    }
    return rect;
}

CGPoint ViewReach::middleOf(const CGRect& rect) { return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)); }

bool ViewReach::isShown(const UIView& view) { return !view.isHidden() && view.alpha() >= kVisibleAlpha; }

bool ViewReach::takesTaps(const UIView& view) {
    return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(), [](const auto& recognizer) {
        return recognizer->isEnabled() && dynamic_cast<const UITapGestureRecognizer*>(recognizer.get());
    });
}

bool ViewReach::holdsControls(const UIView& view) {
    return dynamic_cast<const UIControl*>(&view) ||
           std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& subview) { return holdsControls(*subview); });
}

bool ViewReach::coversTheScreen(const UIView& view) {
    const UIWindow* window = view.window();
    const CGRect rect = reachableRect(view);
    const CGSize screen = window ? window->bounds().size : CGSize{};
    // On a screen of 320 by 480 the threshold is 0.75 * 153600 = 115200, which a view of full
    // width reaches at a height of 360.
    return CGRectGetWidth(rect) * CGRectGetHeight(rect) >= 0.75 * screen.width * screen.height;
}

bool ViewReach::isOpaque(const UIView& view) {
    if (!view.backgroundColor() || view.backgroundColor()->alpha() < 1) {
        return false;
    }
    // An ancestor's alpha fades all it holds, so one value below 1 anywhere up the chain is
    // enough.
    for (const UIView* at = &view; at; at = at->superview()) {
        if (at->alpha() < 1) {
            return false;
        }
    }
    return true;
}

const UIView* ViewReach::tapTaker(const UIView* view) {
    for (; view; view = view->superview()) {
        // A view with interaction off is passed over, and the search goes on with its superview.
        if (!view->isUserInteractionEnabled()) {
            continue;
        }
        const auto* control = dynamic_cast<const UIControl*>(view);
        // A text view counts only while it can become first responder; otherwise the tap passes on
        // to what holds it.
        const bool textInput = dynamic_cast<const UITextView*>(view) && view->canBecomeFirstResponder();
        if ((control && control->isEnabled()) || textInput || dynamic_cast<const UITableViewCell*>(view) ||
            takesTaps(*view)) {
            return view;
        }
    }
    return nullptr;
}

std::vector<std::size_t> ViewReach::drawingPath(const UIView& view) {
    std::vector<std::size_t> path;
    // The topmost view has no superview and adds no index. The first subview of a window's second
    // subview gets {1, 0}, collected as 0, 1 and then reversed.
    for (const UIView* at = &view; at->superview(); at = at->superview()) {
        const auto& siblings = at->superview()->subviews();
        const auto place = std::find_if(siblings.begin(), siblings.end(),
                                        [at](const auto& sibling) { return sibling.get() == at; });
        path.push_back(static_cast<std::size_t>(place - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::shared_ptr<UIView>> ViewReach::subviewsAsShown(const UIView& view) {
    std::vector<std::shared_ptr<UIView>> subviews = view.subviews();
    if (dynamic_cast<const UIScrollView*>(&view)) {
        // Sorts a copy by top edge, then by left edge: origins (0, 44), (160, 0), (0, 0) come out
        // as (0, 0), (160, 0), (0, 44). The sort is stable, so views at the same origin stay in
        // the order they are drawn.
        std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
            const CGPoint left = a->frame().origin, right = b->frame().origin;
            return left.y < right.y || (left.y == right.y && left.x < right.x);
        });
    }
    return subviews;
}

}  // namespace quelto
