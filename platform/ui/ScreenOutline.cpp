#include "ui/ScreenOutline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeinfo>

#include "foundation/NSStringFromClass.h"
#include "foundation/UTF16.h"
#include "ui/AbstractActionSheetPicker.h"
#include "ui/ActionSheet.h"
#include "ui/AttributedLabel.h"
#include "ui/NSAttributedString.h"
#include "ui/NSTextAttachment.h"
#include "ui/ProgressHUD.h"
#include "ui/ToastView.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/TouchScreen.h"
#include "ui/UIActionSheet.h"
#include "ui/UIAlertView.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UIScrollView.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIMenuController.h"
#include "ui/UINavigationController.h"
#include "ui/UIPageControl.h"
#include "ui/UITableViewCell.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UISwitch.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// Below this a view is as good as invisible; hit-testing skips it too.
constexpr double kVisibleAlpha = 0.01;
// The most room between a label and the untitled button that it names.
constexpr double kButtonLabelGap = 20;

// The part of `view` inside all its ancestors, in window coordinates; empty when none is.
CGRect reachableRect(const UIView& view) {
    CGRect rect = view.convertRectToView(view.bounds(), nullptr);
    for (const UIView* ancestor = view.superview(); ancestor && CGRectGetWidth(rect) > 0;
         ancestor = ancestor->superview()) {
        rect = CGRectIntersection(rect, ancestor->convertRectToView(ancestor->bounds(), nullptr));
    }
    return rect;
}

CGPoint middleOf(const CGRect& rect) { return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)); }

std::function<bool()> tapAt(const CGRect& rect) {
    return [point = middleOf(rect)] {
        TouchScreen::current().tap(point);
        return true;
    };
}

// A point of the window on `link` of `label`: the first of a coarse grid over the label that
// lands on it; none when the link is cut off. Looked for only when the link is tapped.
std::optional<CGPoint> pointOnLink(const AttributedLabel& label, const NSTextCheckingResult& link) {
    constexpr double kStep = 4;
    const CGSize size = label.bounds().size;
    for (double y = kStep / 2; y < size.height; y += kStep) {
        for (double x = kStep / 2; x < size.width; x += kStep) {
            const std::optional<NSTextCheckingResult> found = label.linkAtPoint(CGPointMake(x, y));
            if (found && found->range == link.range) {
                return label.convertPointToView(CGPointMake(x, y), nullptr);
            }
        }
    }
    return std::nullopt;
}

std::function<bool()> tapOnLink(const AttributedLabel& label, const NSTextCheckingResult& link) {
    return [weak = std::weak_ptr<const UIView>(label.shared_from_this()), link] {
        const auto held = std::static_pointer_cast<const AttributedLabel>(weak.lock());
        const std::optional<CGPoint> point = held ? pointOnLink(*held, link) : std::nullopt;
        if (point) {
            TouchScreen::current().tap(*point);
        }
        return point.has_value();
    };
}

std::vector<const ScreenOutline::Item*> onlyLinks(const std::vector<const ScreenOutline::Item*>& items) {
    std::vector<const ScreenOutline::Item*> links;
    std::copy_if(items.begin(), items.end(), std::back_inserter(links),
                 [](const ScreenOutline::Item* item) { return item->kind == "link"; });
    return links;
}

// The text without the pictures set in it (each stands on an object replacement character)
// and the spaces that kept them apart from the words.
std::string withoutPictures(const std::string& text) {
    static const std::string kPicture = "\uFFFC";
    if (text.find(kPicture) == std::string::npos) {
        return text;
    }
    std::string words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(kPicture, at);
        words.append(text, at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? text.size() : next + kPicture.size();
    }
    const auto first = words.find_first_not_of(' ');
    return first == std::string::npos ? "" : words.substr(first, words.find_last_not_of(' ') - first + 1);
}

std::string labelText(const UILabel& label) {
    return withoutPictures(label.attributedText() ? label.attributedText()->string() : label.text());
}

bool isShown(const UIView& view) { return !view.isHidden() && view.alpha() >= kVisibleAlpha; }

// The labels shown in `view`'s tree, none of a control's (its title) nor of `skipped`'s.
void collectLabels(const UIView& view, const UIView* skipped, std::vector<const UILabel*>& labels) {
    if (&view == skipped || !isShown(view)) {
        return;
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        labels.push_back(label);
        return;
    }
    if (dynamic_cast<const UIControl*>(&view)) {
        return;
    }
    for (const auto& subview : view.subviews()) {
        collectLabels(*subview, skipped, labels);
    }
}

// Where a label's text shows, in window coordinates: the part of its reachable rect its lines
// take along the alignment (a row's title label spans the row, its text only the start).
CGRect textRectOf(const UILabel& label) {
    const CGRect rect = reachableRect(label);
    const CGSize lines = label.sizeThatFits(CGSizeMake(label.bounds().size.width, CGFLOAT_MAX));
    const double width = std::min(CGRectGetWidth(rect), lines.width);
    switch (label.textAlignment()) {
        case NSTextAlignment::Right:
            return CGRectMake(CGRectGetMaxX(rect) - width, rect.origin.y, width, rect.size.height);
        case NSTextAlignment::Center:
            return CGRectMake(CGRectGetMidX(rect) - width / 2, rect.origin.y, width, rect.size.height);
        default:
            return CGRectMake(rect.origin.x, rect.origin.y, width, rect.size.height);
    }
}

// The text of the label that names `control` as a form does: on its left (its text's middle
// before the control, its text not reaching the control's middle: a row's title label spans
// the row under its switch; with a `maxGap`, its box ending at most that far before the
// control), on its line (the label's height holds the control's middle), the nearest one, among
// what the control's parent or grandparent shows.
std::string labelOnTheLeft(const UIView& control, double maxGap = CGFLOAT_MAX) {
    const CGRect own = reachableRect(control);
    const double middle = CGRectGetMidY(own);
    const UIView* around = control.superview();
    for (int level = 0; level < 2 && around; ++level, around = around->superview()) {
        std::vector<const UILabel*> labels;
        collectLabels(*around, &control, labels);
        const UILabel* nearest = nullptr;
        double nearestRight = 0;
        for (const UILabel* label : labels) {
            const CGRect rect = reachableRect(*label);
            const bool onTheLine = CGRectGetMinY(rect) <= middle && middle <= CGRectGetMaxY(rect);
            if (CGRectGetWidth(rect) <= 0 || !onTheLine || labelText(*label).empty() ||
                label->textAlignment() == NSTextAlignment::Center) {
                continue;  // a centred title names nothing beside it
            }
            const CGRect text = textRectOf(*label);
            // A title with the bar's button over its end names nothing either.
            const bool title = CGRectGetMaxX(text) > CGRectGetMidX(own);
            // A button named so comes right after the label's box, not over its end.
            const double gap = CGRectGetMinX(own) - CGRectGetMaxX(rect);
            const bool before = CGRectGetMidX(text) < CGRectGetMinX(own) &&
                                (maxGap == CGFLOAT_MAX || (gap > -0.5 && gap <= maxGap));
            if (before && !title && (!nearest || CGRectGetMaxX(text) > nearestRight)) {
                nearest = label;
                nearestRight = CGRectGetMaxX(text);
            }
        }
        if (nearest) {
            return labelText(*nearest);
        }
    }
    return "";
}

// The text of a hint label laid inside a text input (a placeholder of its own), if one shows.
std::string hintInside(const UIView& input) {
    std::vector<const UILabel*> labels;
    for (const auto& subview : input.subviews()) {
        collectLabels(*subview, nullptr, labels);
    }
    for (const UILabel* label : labels) {
        if (std::string text = labelText(*label); !text.empty()) {
            return text;
        }
    }
    return "";
}

bool takesTaps(const UIView& view) {
    return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(), [](const auto& recognizer) {
        return recognizer->isEnabled() && dynamic_cast<const UITapGestureRecognizer*>(recognizer.get());
    });
}

bool holdsControls(const UIView& view) {
    return dynamic_cast<const UIControl*>(&view) ||
           std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& subview) { return holdsControls(*subview); });
}

// Whether `view` lies over most of the screen.
bool coversTheScreen(const UIView& view) {
    const UIWindow* window = view.window();
    const CGRect rect = reachableRect(view);
    const CGSize screen = window ? window->bounds().size : CGSize{};
    return CGRectGetWidth(rect) * CGRectGetHeight(rect) >= 0.75 * screen.width * screen.height;
}

// The view that takes the tap on a named picture laid over the screen (a first-time guide,
// which a finger taps away), when `view` is one: the picture or its parent, whichever has the
// tap recogniser and covers the screen without controls of its own; none for other pictures.
const UIView* screenPictureTaker(const UIImageView& view) {
    const auto& picture = view.image();
    if (!picture || picture->name().empty()) {
        return nullptr;
    }
    for (const UIView* taker : {static_cast<const UIView*>(&view), static_cast<const UIView*>(view.superview())}) {
        if (taker && takesTaps(*taker) && !holdsControls(*taker) && coversTheScreen(*taker)) {
            return taker;
        }
    }
    return nullptr;
}

// What a scrolling view holds in the order it shows, top to bottom: the cells a list reuses come
// and go in any order among its subviews, and a form that scrolls may add a block above rows it
// made before.
std::vector<std::shared_ptr<UIView>> subviewsAsShown(const UIView& view) {
    std::vector<std::shared_ptr<UIView>> subviews = view.subviews();
    if (dynamic_cast<const UIScrollView*>(&view)) {
        std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
            const CGPoint left = a->frame().origin, right = b->frame().origin;
            return left.y < right.y || (left.y == right.y && left.x < right.x);
        });
    }
    return subviews;
}

std::string buttonText(const UIButton& button) {
    std::string title = button.currentTitle();
    if (title.empty()) {
        if (const auto styled = button.attributedTitleForState(button.state())) {
            title = withoutPictures(styled->string());
        }
    }
    return title;
}

std::string pictureName(const UIButton& button) {
    for (const auto& picture : {button.currentImage(), button.currentBackgroundImage()}) {
        if (picture && !picture->name().empty()) {
            return picture->name();
        }
    }
    return "";
}

// One dot per character: what a secure field shows.
std::string dots(const std::string& text) {
    std::string shown;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            shown += "\u2022";
        }
    }
    return shown;
}

// What a view shows as a label or a picture does, when it is one of them: a label; a field that
// takes no typing (a badge, a strip that only looks like a search field: its placeholder when
// empty, a page of text); a control that takes no touches (a role's mark); any other view that
// tells the screen reader what it shows (a picture).
struct Shown {
    const char* kind;
    std::string text;
};

std::optional<Shown> shownAsLabel(const UIView& view) {
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        // A mark made of a label without text (a red point) reads as what it tells the screen
        // reader, below.
        if (std::string text = labelText(*label); !text.empty() || label->accessibilityLabel().empty()) {
            return Shown{"label", std::move(text)};
        }
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view); field && !field->isEnabled()) {
        return Shown{"label", field->text().empty() ? field->placeholder() : field->text()};
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view); textView && !textView->isEditable()) {
        return Shown{"label", textView->text()};
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view); button && !button->isUserInteractionEnabled()) {
        if (std::string title = buttonText(*button); !title.empty()) {
            return Shown{"label", std::move(title)};
        }
    }
    if (!dynamic_cast<const UIControl*>(&view) && !dynamic_cast<const UITextView*>(&view) &&
        !view.accessibilityLabel().empty()) {
        return Shown{"picture", view.accessibilityLabel()};
    }
    return std::nullopt;
}

// A mark's state, as a switch's is "on" or "off": "ticked", "not ticked", or "locked" for one
// that cannot change; empty for a view that is no mark.
std::string tickState(const UIView& view) {
    UIAccessibilityTraits traits = view.accessibilityTraits();
    // As on the phone, a selected button reads as selected.
    if (const auto* button = dynamic_cast<const UIButton*>(&view); button && button->isSelected()) {
        traits |= UIAccessibilityTraitSelected;
    }
    if (!(traits & UIAccessibilityTraitToggleButton)) {
        return "";
    }
    if (traits & UIAccessibilityTraitNotEnabled) {
        return "locked";
    }
    return traits & UIAccessibilityTraitSelected ? "ticked" : "not ticked";
}

// The state of the first mark a row shows outside its controls (which list their own).
std::string rowTickState(const UIView& view) {
    if (!isShown(view) || dynamic_cast<const UIControl*>(&view)) {
        return "";
    }
    if (std::string state = tickState(view); !state.empty()) {
        return state;
    }
    for (const auto& subview : view.subviews()) {
        if (std::string state = rowTickState(*subview); !state.empty()) {
            return state;
        }
    }
    return "";
}

// Whether a row shows anything but its background: a spacer between groups of rows does not.
bool showsContent(const UIView& view) {
    if (!isShown(view)) {
        return false;
    }
    const auto* picture = dynamic_cast<const UIImageView*>(&view);
    const std::optional<Shown> shown = shownAsLabel(view);
    if (dynamic_cast<const UIControl*>(&view) || (picture && picture->image()) || (shown && !shown->text.empty())) {
        return true;
    }
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& subview) { return showsContent(*subview); });
}

std::string joinedDetail(const std::string& first, const std::string& second) {
    return first.empty() || second.empty() ? first + second : first + " " + second;
}

// Whether nothing under `view` shows through it: a background without transparency, on a view
// that is not faded itself or through what holds it.
bool isOpaque(const UIView& view) {
    if (!view.backgroundColor() || view.backgroundColor()->alpha() < 1) {
        return false;
    }
    for (const UIView* at = &view; at; at = at->superview()) {
        if (at->alpha() < 1) {
            return false;
        }
    }
    return true;
}

// The view that takes a single tap landing on `view`, as the touch screen hands it on: the
// nearest of it and what holds it that is an enabled control, a text input, a list's row or
// has a tap recogniser; one that takes no touches takes none of them.
const UIView* tapTaker(const UIView* view) {
    for (; view; view = view->superview()) {
        if (!view->isUserInteractionEnabled()) {
            continue;
        }
        const auto* control = dynamic_cast<const UIControl*>(view);
        const bool textInput = dynamic_cast<const UITextView*>(view) && view->canBecomeFirstResponder();
        if ((control && control->isEnabled()) || textInput || dynamic_cast<const UITableViewCell*>(view) ||
            takesTaps(*view)) {
            return view;
        }
    }
    return nullptr;
}

// Where `view` is drawn among what its window holds: the places of it and of each view holding
// it among their parents' subviews, from the window down. Of two views the one with the later
// path is drawn over the other; a view's path begins with those of the views holding it.
std::vector<std::size_t> drawingPath(const UIView& view) {
    std::vector<std::size_t> path;
    for (const UIView* at = &view; at->superview(); at = at->superview()) {
        const auto& siblings = at->superview()->subviews();
        const auto place = std::find_if(siblings.begin(), siblings.end(),
                                        [at](const auto& sibling) { return sibling.get() == at; });
        path.push_back(static_cast<std::size_t>(place - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

std::string ScreenOutline::quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::string ScreenOutline::unquoted(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return text;
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != '\\' || i + 2 >= text.size()) {
            out += text[i];
            continue;
        }
        const char escaped = text[++i];
        out += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
    }
    return out;
}

namespace {

std::string fieldDetail(const std::string& placeholder, bool focused) {
    std::string detail = placeholder.empty() ? "" : "placeholder " + ScreenOutline::quoted(placeholder);
    if (focused) {
        detail += detail.empty() ? "focused" : " focused";
    }
    return detail;
}

// A field of the screen without a hint goes by what it tells the screen reader, which the line
// shows as it shows nowhere else, or else by the label on its left.
std::string fieldName(const UIView& field, const std::string& hint) {
    if (!hint.empty()) {
        return "";
    }
    return field.accessibilityLabel().empty() ? labelOnTheLeft(field) : field.accessibilityLabel();
}

std::string fieldDetail(const std::string& hint, const UIView& field, bool focused) {
    const std::string& told = field.accessibilityLabel();
    const std::string named = hint.empty() && !told.empty() ? "named " + ScreenOutline::quoted(told) : "";
    return joinedDetail(named, fieldDetail(hint, focused));
}

}  // namespace

UIViewController* ScreenOutline::topScreen(UIWindow& window) {
    UIViewController* screen = window.rootViewController();
    while (screen) {
        if (UIViewController* presented = screen->presentedViewController()) {
            screen = presented;
        } else if (auto* stack = dynamic_cast<UINavigationController*>(screen); stack && stack->topViewController()) {
            screen = stack->topViewController();
        } else {
            break;
        }
    }
    return screen;
}

namespace {

std::string barButtonText(const UIBarButtonItem& item) {
    if (!item.title().empty()) {
        return item.title();
    }
    if (const auto* button = dynamic_cast<const UIButton*>(item.customView().get())) {
        const std::string title = buttonText(*button);
        return title.empty() ? pictureName(*button) : title;
    }
    return item.image() ? item.image()->name() : "";
}

// The navigation bar draws its items itself, so a finger presses them rather than a view.
std::function<bool()> pressBarButton(const std::shared_ptr<UIBarButtonItem>& item) {
    return [weak = std::weak_ptr<UIBarButtonItem>(item)] {
        const auto held = weak.lock();
        if (!held) {
            return false;
        }
        if (auto* control = dynamic_cast<UIControl*>(held->customView().get())) {
            return control->tap();
        }
        return held->press();
    };
}

// The texts a row shows as labels and pictures do (shownAsLabel), each with where it is touched
// (none when cut off); none of a control's.
void collectRowParts(UIView& view, std::vector<std::pair<std::string, std::optional<CGPoint>>>& parts) {
    if (view.isHidden() || view.alpha() < kVisibleAlpha) {
        return;
    }
    if (std::optional<Shown> shown = shownAsLabel(view)) {
        if (!shown->text.empty()) {
            const CGRect rect = reachableRect(view);
            parts.emplace_back(std::move(shown->text),
                               CGRectGetWidth(rect) > 0 ? std::optional(middleOf(rect)) : std::nullopt);
        }
        return;
    }
    if (dynamic_cast<const UIControl*>(&view)) {
        return;
    }
    for (const auto& subview : view.subviews()) {
        collectRowParts(*subview, parts);
    }
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            text += text.empty() ? part : " | " + part;
        }
    }
    return text;
}

}  // namespace

ScreenOutline ScreenOutline::of(UIWindow& window) {
    window.layoutIfNeeded();
    ScreenOutline outline;
    UIViewController* top = topScreen(window);
    if (top) {
        std::string name = "(";
        name += NSStringFromClass(typeid(*top));
        name += ')';
        outline.title_ = top->title().empty() ? name : top->title() + " " + name;
        outline.outlineBarButtons(*top);
    }
    outline.window_ = window.weak_from_this();
    if (!window.isHidden()) {
        outline.outlineView(window, 1, false);
        outline.dropCovered();
        outline.drawing_ = {};
    }
    outline.outlineMenu();
    outline.outlinePickers();
    outline.outlineAlerts();
    return outline;
}

std::function<bool()> ScreenOutline::leftBarButton(UIViewController& top) {
    const auto& left = top.navigationItem().leftBarButtonItems;
    return left.empty() || !left.front() ? nullptr : pressBarButton(left.front());
}

void ScreenOutline::add(Item item) {
    items_.push_back(std::move(item));
    painted_.push_back(drawing_);
}

// What an opaque view drawn later lies over wholly does not show: a search's results over the
// list they were found in.
void ScreenOutline::dropCovered() {
    std::vector<std::optional<std::vector<std::size_t>>> opaquePaths(opaque_.size());
    std::vector<Item> shown;
    std::vector<Drawn> shownPainted;
    std::size_t sheetItem = firstSheetItem_;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        const Drawn& drawn = painted_[index];
        std::optional<std::vector<std::size_t>> path;
        bool covered = false;
        for (std::size_t cover = 0; drawn.view && !covered && cover < opaque_.size(); ++cover) {
            const Drawn& over = opaque_[cover];
            // Half a point of leeway for the sums that place the two.
            const CGRect around = CGRectMake(over.rect.origin.x - 0.5, over.rect.origin.y - 0.5,
                                             over.rect.size.width + 1, over.rect.size.height + 1);
            if (over.view == drawn.view || !CGRectContainsRect(around, drawn.rect)) {
                continue;
            }
            if (!path) {
                path = drawingPath(*drawn.view);
            }
            if (!opaquePaths[cover]) {
                opaquePaths[cover] = drawingPath(*over.view);
            }
            const std::vector<std::size_t>& overPath = *opaquePaths[cover];
            // Drawn later, and not a part of the item itself (a row's own background).
            const bool inside =
                overPath.size() > path->size() && std::equal(path->begin(), path->end(), overPath.begin());
            covered = !inside && *path < overPath;
        }
        if (covered) {
            sheetItem -= index < firstSheetItem_ ? 1 : 0;
            continue;
        }
        shown.push_back(std::move(items_[index]));
        shownPainted.push_back(drawn);
    }
    firstSheetItem_ = sheetItem;
    items_ = std::move(shown);
    painted_ = std::move(shownPainted);
}

void ScreenOutline::outlineBarButtons(UIViewController& top) {
    UINavigationController* stack = top.navigationController();
    if (!stack || stack->isNavigationBarHidden()) {
        return;
    }
    const UINavigationItem& bar = top.navigationItem();
    for (const auto* side : {&bar.leftBarButtonItems, &bar.rightBarButtonItems}) {
        for (const auto& item : *side) {
            if (!item) {
                continue;
            }
            const std::string text = barButtonText(*item);
            add({.kind = "button", .text = text, .detail = "bar", .names = {text}, .tap = pressBarButton(item)});
        }
    }
}

void ScreenOutline::outlineView(UIView& view, int depth, bool inRow) {
    if (!isShown(view)) {
        return;
    }
    const CGRect rect = reachableRect(view);
    const bool reachable = CGRectGetWidth(rect) > 0;
    drawing_ = {};
    if (auto* sheet = dynamic_cast<UIActionSheet*>(&view)) {
        add({.kind = "sheet", .text = sheet->title().value_or(""), .depth = depth});
        for (std::size_t index = 0; index < sheet->numberOfButtons(); ++index) {
            const std::string title = sheet->buttonTitleAtIndex(index);
            add({.kind = "button", .text = title, .names = {title}, .depth = depth + 1,
                 .tap = [weak = std::weak_ptr<UIView>(sheet->shared_from_this()), index] {
                     const auto held = std::static_pointer_cast<UIActionSheet>(weak.lock());
                     return held && held->tapButtonAtIndex(index);
                 }});
        }
        return;
    }
    if (!reachable) {
        return;
    }
    if (isOpaque(view)) {
        opaque_.push_back({&view, rect});
    }
    drawing_ = {&view, rect};
    if (dynamic_cast<const ActionSheet*>(&view)) {
        // The sheet takes every touch while it shows.
        sheetShown_ = true;
        firstSheetItem_ = items_.size();
    }
    if (!outlineControl(view, rect, depth, inRow)) {
        return;
    }
    if (dynamic_cast<const UITableViewCell*>(&view)) {
        inRow = true;
        ++depth;
    }
    for (const auto& subview : subviewsAsShown(view)) {
        outlineView(*subview, depth, inRow);
    }
}

// A control, a label, a toast, page dots, a picture that takes a tap or a row; false for what
// ends the walk here (every item but a row, and what shows text as a label).
bool ScreenOutline::outlineControl(UIView& view, const CGRect& rect, int depth, bool inRow) {
    // An item that a finger touches at the middle of what it can reach, `taker` taking the touch.
    const auto touched = [&](Item item, const UIView* taker = nullptr) {
        item.depth = depth;
        item.tap = tapAt(rect);
        item.point = middleOf(rect);
        item.rect = rect;
        item.view = (taker ? taker : &view)->weak_from_this();
        add(std::move(item));
        return false;
    };
    if (const auto* toast = dynamic_cast<const ToastView*>(&view)) {
        add({.kind = "toast", .text = joined({toast->title().value_or(""), toast->message()}), .depth = depth});
        return false;
    }
    if (const auto* hud = dynamic_cast<const ProgressHUD*>(&view)) {
        // A spinner, or a picture that turns in its stead, asks the person to wait; a panel of
        // text alone is a toast.
        const auto* turning = dynamic_cast<const UIImageView*>(hud->customView().get());
        const bool waiting = hud->mode == ProgressHUDMode::Indeterminate ||
                             (hud->mode == ProgressHUDMode::CustomView && turning && turning->isAnimating());
        add({.kind = waiting ? "waiting" : "toast",
             .text = joined({hud->labelText, hud->detailsLabelText}),
             .depth = depth});
        return false;
    }
    if (const auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
        // A spinner of its own (by a message being sent) asks the person to wait too.
        if (spinner->isAnimating()) {
            add({.kind = "waiting", .depth = depth});
        }
        return false;
    }
    if (const std::optional<Shown> shown = shownAsLabel(view)) {
        // A row lists these texts as its own.
        if (!inRow && !shown->text.empty()) {
            touched({.kind = shown->kind, .text = shown->text, .names = {shown->text}});
        }
        if (const auto* rich = dynamic_cast<const AttributedLabel*>(&view)) {
            outlineLinks(*rich, shown->text, inRow ? depth : depth + 1);
        }
        if (const auto* label = dynamic_cast<const UILabel*>(&view); label && label->attributedText()) {
            outlinePictures(*label->attributedText(), inRow || shown->text.empty() ? depth : depth + 1);
        }
        return false;
    }
    if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
        const std::string name = labelOnTheLeft(view);
        return touched({.kind = "switch", .text = name, .detail = toggle->isOn() ? "on" : "off", .names = {name}});
    }
    if (const auto* pages = dynamic_cast<const UIPageControl*>(&view)) {
        // Page dots alone do not tell a reader of the outline that the screen turns.
        if (pages->numberOfPages() > 1) {
            add({.kind = "pages",
                 .text = std::to_string(pages->currentPage() + 1) + " of " + std::to_string(pages->numberOfPages()),
                 .depth = depth});
        }
        return false;
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        // An untitled button right after a label (an option's tick) goes by it, and shows it; one
        // further along the line (a card's share button after its author) does not.
        std::string title = buttonText(*button);
        if (title.empty()) {
            const std::string& told = button->accessibilityLabel();
            title = told.empty() ? labelOnTheLeft(view, kButtonLabelGap) : told;
        }
        const std::string picture = pictureName(*button);
        return touched({.kind = "button", .text = title,
                        .detail = joinedDetail(picture.empty() ? "" : "picture " + quoted(picture), tickState(view)),
                        .names = {title, picture}});
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        const std::string& text = field->text();
        const std::string hint = field->placeholder().empty() ? hintInside(view) : field->placeholder();
        return touched({.kind = "field", .text = field->isSecureTextEntry() ? dots(text) : text,
                        .detail = fieldDetail(hint, view, field->isFirstResponder()),
                        .names = {hint, fieldName(view, hint), field->isSecureTextEntry() ? "" : text}});
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        const std::string hint = textView->placeholder().empty() ? hintInside(view) : textView->placeholder();
        return touched({.kind = "field", .text = textView->text(),
                        .detail = fieldDetail(hint, view, textView->isFirstResponder()),
                        .names = {hint, fieldName(view, hint), textView->text()}});
    }
    if (const auto* picture = dynamic_cast<const UIImageView*>(&view)) {
        if (const UIView* taker = screenPictureTaker(*picture)) {
            const std::string& name = picture->image()->name();
            return touched({.kind = "picture", .text = name, .names = {name}}, taker);
        }
        // What is laid on a picture shows (a picture vote's caption and tick).
        return true;
    }
    if (dynamic_cast<const UITableViewCell*>(&view)) {
        std::vector<std::pair<std::string, std::optional<CGPoint>>> parts;
        collectRowParts(view, parts);
        if (parts.empty() && !showsContent(view)) {
            return false;  // a spacer
        }
        std::vector<std::string> names;
        for (const auto& part : parts) {
            names.push_back(part.first);
        }
        const std::string text = joined(names);
        names.push_back(text);
        touched({.kind = "row", .text = text, .detail = rowTickState(view), .names = std::move(names),
                 .parts = std::move(parts)});
        return true;
    }
    return true;
}

// Links and phone numbers are tapped by their text, or a link by its address.
void ScreenOutline::outlineLinks(const AttributedLabel& label, const std::string& text, int depth) {
    for (const NSTextCheckingResult& link : label.links()) {
        const std::string shown = UTF16::substring(text, link.range);
        add({.kind = "link", .text = shown, .names = {shown, link.URL}, .depth = depth, .tap = tapOnLink(label, link)});
    }
}

// A picture in the text that tells the screen reader what it shows (a web page's), once it came.
void ScreenOutline::outlinePictures(const NSAttributedString& text, int depth) {
    for (const auto& [range, attributes] : text.runs()) {
        const NSTextAttachment* picture = attributes.attachment.get();
        if (picture && picture->image && !picture->accessibilityLabel.empty()) {
            add({.kind = "picture", .text = picture->accessibilityLabel, .depth = depth});
        }
    }
}

// The edit menu's items are pressed: the platform draws them itself.
void ScreenOutline::outlineMenu() {
    const UIMenuController& menu = UIMenuController::sharedMenuController();
    const std::vector<CGRect> frames = menu.itemFrames();
    if (frames.empty()) {
        return;
    }
    add({.kind = "menu", .text = "", .depth = 1});
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const std::string title = menu.menuItems()[index].title;
        add({.kind = "button", .text = title, .names = {title}, .depth = 2,
             .tap = [title] { return UIMenuController::sharedMenuController().pressItem(title); },
             .point = middleOf(frames[index]), .rect = frames[index]});
    }
}

// A picker takes every touch while it shows; its bar buttons are pressed.
void ScreenOutline::outlinePickers() {
    for (const auto& picker : AbstractActionSheetPicker::visiblePickers()) {
        firstPickerItem_ = items_.size();
        pickerShown_ = true;
        add({.kind = "picker", .text = picker->title().value_or(""),
             .detail = "value " + quoted(picker->valueText(0)), .depth = 0});
        for (const auto& button : {picker->cancelButton(), picker->doneButton()}) {
            if (button) {
                add({.kind = "button", .text = button->title(), .names = {button->title()}, .depth = 1,
                     .tap = pressBarButton(button)});
            }
        }
    }
}

void ScreenOutline::outlineAlerts() {
    for (const auto& alert : UIAlertView::visibleAlerts()) {
        firstAlertItem_ = items_.size();
        alertShown_ = true;
        add({.kind = "alert", .text = joined({alert->title(), alert->message()}), .depth = 0});
        // The alert's text fields, typed into once tapped.
        for (std::size_t index = 0; UITextField* field = alert->textFieldAtIndex(index); ++index) {
            add({.kind = "field", .text = field->isSecureTextEntry() ? dots(field->text()) : field->text(),
                 .detail = fieldDetail(field->placeholder(), field->isFirstResponder()),
                 .names = {field->placeholder(), field->isSecureTextEntry() ? "" : field->text()}, .depth = 1,
                 .tap = [weak = std::weak_ptr<UIView>(field->weak_from_this())] {
                     const auto held = weak.lock();
                     return held && held->becomeFirstResponder();
                 }});
        }
        for (std::size_t index = 0; index < alert->numberOfButtons(); ++index) {
            const std::string title = alert->buttonTitleAtIndex(index);
            add({.kind = "button", .text = title, .names = {title}, .depth = 1,
                 .tap = [weak = std::weak_ptr<UIAlertView>(alert), index] {
                     const auto held = weak.lock();
                     return held && held->tapButtonAtIndex(index);
                 }});
        }
    }
}

std::string ScreenOutline::lineOf(const Item& item) {
    std::string line;
    if (item.depth == 0) {
        line += '[';
        line += item.kind;
        line += "] ";
        line += quoted(item.text);
        if (!item.detail.empty()) {
            line += ' ';
            line += item.detail;
        }
        return line;
    }
    line.assign(2 * static_cast<std::size_t>(item.depth), ' ');
    line += item.kind;
    line += ' ';
    line += quoted(item.text);
    if (!item.detail.empty()) {
        line += ' ';
        line += item.detail;
    }
    return line;
}

std::vector<std::string> ScreenOutline::itemLines() const {
    std::vector<std::string> lines;
    lines.reserve(items_.size());
    for (const Item& item : items_) {
        lines.push_back(lineOf(item));
    }
    return lines;
}

std::string ScreenOutline::text() const {
    std::string out = "[screen] ";
    out += title_;
    out += '\n';
    for (const std::string& line : itemLines()) {
        out += line;
        out += '\n';
    }
    out += "[end]\n";
    return out;
}

namespace {

bool isOutlineOverlay(const ScreenOutline::Item& item) {
    return item.kind == "alert" || item.kind == "sheet" || item.kind == "toast" || item.kind == "menu" ||
           item.kind == "picker";
}

std::string outlineChangeLine(const char* mark, const std::string& line) {
    std::string out = mark;
    const auto text = line.find_first_not_of(' ');
    out.append(line, text == std::string::npos ? line.size() : text);
    out += '\n';
    return out;
}

}  // namespace

bool ScreenOutline::showsSameScreenAs(const ScreenOutline& other) const {
    const auto overlays = [](const ScreenOutline& outline) {
        std::vector<std::string> lines;
        for (const Item& item : outline.items_) {
            if (isOutlineOverlay(item)) {
                lines.push_back(lineOf(item));
            }
        }
        return lines;
    };
    return title_ == other.title_ && overlays(*this) == overlays(other);
}

std::string ScreenOutline::changesSince(const ScreenOutline& before) const {
    const std::vector<std::string> old = before.itemLines();
    const std::vector<std::string> now = itemLines();
    // What stayed at the top and at the bottom is left out; the rest changed.
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail]) {
        ++tail;
    }
    const std::size_t gone = old.size() - head - tail;
    const std::size_t come = now.size() - head - tail;
    std::string out;
    if (gone == come) {
        for (std::size_t i = head; i < head + come; ++i) {
            if (old[i] != now[i]) {
                out += outlineChangeLine("~ ", now[i]);
            }
        }
        return out;
    }
    for (std::size_t i = head; i < head + gone; ++i) {
        out += outlineChangeLine("- ", old[i]);
    }
    for (std::size_t i = head; i < head + come; ++i) {
        out += outlineChangeLine("+ ", now[i]);
    }
    return out;
}

bool ScreenOutline::Item::tapNamed(const std::string& name) const {
    const auto part = std::find_if(parts.begin(), parts.end(),
                                   [&](const auto& candidate) { return candidate.first == name && candidate.second; });
    if (part == parts.end()) {
        return tap && tap();
    }
    TouchScreen::current().tap(*part->second);
    return true;
}

std::optional<CGPoint> ScreenOutline::Item::pointNamed(const std::string& name) const {
    const auto part = std::find_if(parts.begin(), parts.end(),
                                   [&](const auto& candidate) { return candidate.first == name && candidate.second; });
    return part == parts.end() ? point : part->second;
}

bool ScreenOutline::Item::namedByKind(const std::string& name) const {
    return name == kind && std::all_of(names.begin(), names.end(), [](const std::string& own) { return own.empty(); });
}

namespace {

// How surely a tap on a name shared by several items means each: the control a label names
// before the row that holds it, the row before the label.
int tapRank(const ScreenOutline::Item& item) {
    if (item.kind == "label") {
        return 2;
    }
    return item.kind == "row" ? 1 : 0;
}

std::string whereItIs(const ScreenOutline::Item& item) {
    std::string text = item.kind + " " + ScreenOutline::quoted(item.text);
    if (item.point) {
        text += " at " + std::to_string(static_cast<int>(std::lround(item.point->x))) + " " +
                std::to_string(static_cast<int>(std::lround(item.point->y)));
    }
    return text;
}

// The items that rank first; several of them are what the name could mean.
std::vector<const ScreenOutline::Item*> firstRanked(const std::vector<const ScreenOutline::Item*>& items) {
    int best = 3;
    for (const ScreenOutline::Item* item : items) {
        best = std::min(best, tapRank(*item));
    }
    std::vector<const ScreenOutline::Item*> first;
    std::copy_if(items.begin(), items.end(), std::back_inserter(first),
                 [best](const ScreenOutline::Item* item) { return tapRank(*item) == best; });
    return first;
}

std::string severalProblem(const std::string& name, const std::vector<const ScreenOutline::Item*>& items) {
    std::string problem = ScreenOutline::quoted(name) + " could be any of:";
    for (const ScreenOutline::Item* item : items) {
        problem += (item == items.front() ? " " : ", ") + whereItIs(*item);
    }
    return problem + "; name it by more of its text or tap at its point";
}

}  // namespace

const ScreenOutline::Item* ScreenOutline::find(const std::string& name, std::string& problem) const {
    const std::size_t firstTappable = alertShown_    ? firstAlertItem_
                                      : pickerShown_ ? firstPickerItem_
                                      : sheetShown_  ? firstSheetItem_
                                                     : 0;
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(firstTappable);
    const auto named = [&](const Item& item, bool exactly) {
        return item.tap && (std::any_of(item.names.begin(), item.names.end(),
                                        [&](const std::string& candidate) {
                                            return !candidate.empty() && (exactly ? candidate == name
                                                                                  : candidate.find(name) != std::string::npos);
                                        }) ||
                            (exactly && item.namedByKind(name)));
    };
    std::vector<const Item*> exact;
    std::vector<const Item*> partial;
    for (auto item = first; item != items_.end(); ++item) {
        if (named(*item, true)) {
            exact.push_back(&*item);
        } else if (named(*item, false)) {
            partial.push_back(&*item);
        }
    }
    if (!exact.empty()) {
        const std::vector<const Item*> meant = firstRanked(exact);
        if (meant.size() == 1) {
            return meant.front();
        }
        problem = severalProblem(name, meant);
        return nullptr;
    }
    if (partial.size() == 1) {
        return partial.front();
    }
    // A link's text also stands in the label or row that holds it: the link is meant.
    if (const std::vector<const Item*> links = onlyLinks(partial); links.size() == 1) {
        return links.front();
    }
    if (partial.empty()) {
        problem = alertShown_    ? "the alert has no button " + quoted(name)
                  : pickerShown_ ? "the picker has no button " + quoted(name)
                                 : "nothing to tap is called " + quoted(name);
    } else {
        problem = severalProblem(name, partial);
    }
    return nullptr;
}

std::string ScreenOutline::coverOver(const Item& item) const {
    const auto view = item.view.lock();
    const auto window = window_.lock();
    if (!view || !window || !item.point) {
        return "";
    }
    const UIView* hit = window->hitTest(*item.point);
    if (!hit || hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit) ||
        tapTaker(hit) == tapTaker(view.get())) {
        return "";  // the touch goes where a touch on the item itself goes
    }
    // The item of the hit view or of its nearest ancestor that is one: one over the whole screen
    // (a guide) is tapped away first; another takes the touch in the item's place.
    for (const UIView* taker = hit; taker; taker = taker->superview()) {
        for (const Item& other : items_) {
            if (other.view.lock().get() == taker) {
                const std::string line = lineOf(other);
                return "is under " + line.substr(line.find_first_not_of(' ')) +
                       (coversTheScreen(*taker) ? "; tap that first" : ", which takes the touch");
            }
        }
    }
    // Else what holds the hit view beside the item (a search's results laid over a list), by
    // its kind.
    const UIView* over = hit;
    while (over->superview() && !view->isDescendantOfView(over->superview())) {
        over = over->superview();
    }
    return "is under " + NSStringFromClass(typeid(*over)) + ", which the outline does not list";
}

}  // namespace quelto
