#pragma once
// The headless view tree. A view owns its subviews (in order, last on top) and holds a plain
// pointer to its superview; nothing is drawn, everything is recorded, so tests read frames,
// colours, hidden flags and texts, and find views by name, tag or type.
//
// Views are made with std::make_shared and live on the main thread. A view removed from its
// superview is let go at the next turn of the run loop, so a view may remove itself from
// inside its own handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/CALayer.h"
#include "ui/CGGeometry.h"
#include "ui/UIColor.h"

namespace quelto {

class UIGestureRecognizer;
class UIWindow;
struct UITouch;

enum class UIViewContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right };

// What a view is, for the phone's screen reader (and the terminal's outline), beyond its text.
using UIAccessibilityTraits = std::uint64_t;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNone = 0;
// Acts as a button when tapped, whatever view it is (a picture with a tap recogniser).
inline constexpr UIAccessibilityTraits UIAccessibilityTraitButton = 1ull << 0;
// Chosen: a mark that shows a tick.
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSelected = 1ull << 3;
// Greyed out: a mark that cannot change (a row already taken).
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNotEnabled = 1ull << 8;
// A heading: the title a screen shows (the outline names the screen by it).
inline constexpr UIAccessibilityTraits UIAccessibilityTraitHeader = 1ull << 16;
// A mark that a tap ticks and unticks; Selected says whether it is ticked.
inline constexpr UIAccessibilityTraits UIAccessibilityTraitToggleButton = 1ull << 53;
// A red point that lights while something new waits behind the control or row that holds it
// (read out as its value, as the phone reads a tab's badge).
inline constexpr UIAccessibilityTraits UIAccessibilityTraitLitPoint = 1ull << 54;
// The traits of a tick mark that shows `ticked`.
inline constexpr UIAccessibilityTraits UIAccessibilityTraitsOfTick(bool ticked) {
    return UIAccessibilityTraitToggleButton | (ticked ? UIAccessibilityTraitSelected : UIAccessibilityTraitNone);
}

// A view that groups others under one name (a search's results laid over a list): its label
// names the group, while what it holds is read item by item.
enum class UIAccessibilityContainerType { None, SemanticGroup };

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionCurveEaseInOut = 0,
    UIViewAnimationOptionCurveEaseIn = 1u << 16,
    UIViewAnimationOptionCurveEaseOut = 2u << 16,
    UIViewAnimationOptionCurveLinear = 3u << 16,
    UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2u << 20,
    UIViewAnimationOptionTransitionCurlUp = 3u << 20,
    UIViewAnimationOptionTransitionCurlDown = 4u << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5u << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6u << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7u << 20,
};

class UIView : public std::enable_shared_from_this<UIView> {
public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    explicit UIView(CGRect frame = CGRectZero);
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Geometry.
    CGRect frame() const { return frame_; }
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return CGRect{boundsOrigin_, frame_.size}; }
    void setBounds(CGRect bounds);
    CGPoint center() const { return CGPointMake(CGRectGetMidX(frame_), CGRectGetMidY(frame_)); }
    void setCenter(CGPoint center);

    // Look.
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<UIColor> color);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool clipsToBounds() const { return layer_->masksToBounds; }
    void setClipsToBounds(bool clips) { layer_->masksToBounds = clips; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    std::optional<UIColor> tintColor() const;
    void setTintColor(std::optional<UIColor> color) { tintColor_ = color; }
    CALayer& layer() const { return *layer_; }

    // The tree.
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    UIView* superview() const { return superview_; }
    void addSubview(std::shared_ptr<UIView> view);
    void insertSubview(std::shared_ptr<UIView> view, std::size_t index);
    void insertSubviewBelowSubview(std::shared_ptr<UIView> view, const UIView* sibling);
    void insertSubviewAboveSubview(std::shared_ptr<UIView> view, const UIView* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    bool isDescendantOfView(const UIView* view) const;
    // The window at the root of this view's tree, if the root is one.
    UIWindow* window() const;
    // In a window, and neither it nor any view above it hidden.
    bool isShownInWindow() const;

    // Hit testing, in this view's own (bounds) coordinates. A hidden view, one that takes no
    // touches or one almost transparent is skipped with all it holds; a point outside a view
    // reaches none of its subviews, even those that stick out. The topmost subview wins.
    virtual bool pointInside(CGPoint point) const;
    virtual UIView* hitTest(CGPoint point);
    // Converts between this view's coordinates and `view`'s (the root's, the window's, when null).
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // Finding views (this view included, then its subviews depth-first, in order).
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    UIView* viewWithTag(int tag);
    UIView* findViewByName(const std::string& name);
    UIView* findView(const std::function<bool(UIView&)>& matches);
    template <class T>
    T* findViewOfType() {
        return static_cast<T*>(findView([](UIView& view) { return dynamic_cast<T*>(&view) != nullptr; }));
    }
    template <class T>
    std::vector<T*> findViewsOfType() {
        std::vector<T*> found;
        findView([&](UIView& view) {
            if (auto* typed = dynamic_cast<T*>(&view)) {
                found.push_back(typed);
            }
            return false;
        });
        return found;
    }

    // What the screen reader says of the view: a label for one that shows no text of its own (a
    // picture, an untitled button) or names it better than its text, and its traits (a button,
    // a tick and its state, a lit red point); a group's label names the group.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    UIAccessibilityTraits accessibilityTraits() const { return accessibilityTraits_; }
    void setAccessibilityTraits(UIAccessibilityTraits traits) { accessibilityTraits_ = traits; }
    UIAccessibilityContainerType accessibilityContainerType() const { return accessibilityContainerType_; }
    void setAccessibilityContainerType(UIAccessibilityContainerType type) { accessibilityContainerType_ = type; }
    // A view that asks for an answer before anything else (a confirmation, a popup): the screen
    // reader reads it alone, by its label, and the screen under it keeps its name.
    bool accessibilityViewIsModal() const { return accessibilityViewIsModal_; }
    void setAccessibilityViewIsModal(bool modal) { accessibilityViewIsModal_ = modal; }

    // Layout. setNeedsLayout marks the view (a new view and a change of size mark it too); the
    // views of a window that are marked are laid out once, at the end of the main run loop's
    // turn, parents before their subviews. A view outside any window waits until it is put in
    // one, or until layoutIfNeeded, which lays out the marked views of this view's tree at once.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    // Gestures.
    void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // The finger, as the touch screen tells the view it came down on: it came down, it lifted,
    // or it was taken away (a drag, a recogniser that took it). Each goes on to the superview
    // unless the view answers it.
    virtual void touchesBegan(const UITouch& touch);
    virtual void touchesEnded(const UITouch& touch);
    virtual void touchesCancelled(const UITouch& touch);

    // The keyboard focus: one view of the application context at a time.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Makes the first responder inside this view give up the keyboard.
    bool endEditing(bool force);
    static UIView* currentFirstResponder();

    // Animations change their views at once; the completion runs at once or after the
    // duration on the clock (see UIViewAnimator).
    static void animateWithDuration(double duration, const Animations& animations, Completion completion = {});
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    const Animations& animations, Completion completion = {});
    // A transition on one view (cross-dissolve, flip), recorded on its layer under "transition".
    static void transitionWithView(UIView* view, double duration, UIViewAnimationOptions options,
                                   const Animations& animations, Completion completion = {});
    // Puts `to` in the place of `from` in its superview, recording the transition on `to`.
    static void transitionFromView(UIView* from, const std::shared_ptr<UIView>& to, double duration,
                                   UIViewAnimationOptions options, Completion completion = {});

protected:
    virtual void willMoveToSuperview(UIView* /*superview*/) {}
    virtual void didMoveToSuperview() {}
    // Told to the view and everything it holds, parents first, when the window their tree
    // hangs in changes: put into one, taken out of it (window() says which).
    virtual void didMoveToWindow() {}

private:
    // This view as a window, if it is one. Asked on every frame change, where a dynamic cast
    // costs more than the change.
    virtual UIWindow* asWindow() { return nullptr; }
    std::size_t indexOf(const UIView* view) const;
    // A point of this view's coordinates in its root's coordinates, and back.
    CGPoint pointInRoot(CGPoint point) const;
    CGPoint pointFromRoot(CGPoint point) const;
    // Flags this view's ancestors as holding a marked view and gets the window a layout pass.
    void markAncestorsForLayout();
    // didMoveToWindow for this view and its subviews, when `before` is not the window now.
    void tellWindowChange(const UIWindow* before);

    CGRect frame_;
    CGPoint boundsOrigin_;
    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> tintColor_;
    double alpha_ = 1;
    bool hidden_ = false;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool needsLayout_ = true;
    bool subtreeNeedsLayout_ = true;  // this view or one below it is marked
    bool layoutScheduled_ = false;    // a window waiting for the layout pass
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    std::string name_;
    std::string accessibilityLabel_;
    UIAccessibilityTraits accessibilityTraits_ = UIAccessibilityTraitNone;
    UIAccessibilityContainerType accessibilityContainerType_ = UIAccessibilityContainerType::None;
    bool accessibilityViewIsModal_ = false;
    std::shared_ptr<CALayer> layer_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    UIView* superview_ = nullptr;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
};

}  // namespace quelto
