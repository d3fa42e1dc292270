#include "ui/OutlineTapper.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "ui/AttributedLabel.h"
#include "ui/OutlineNamer.h"
#include "ui/TouchScreen.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIControl.h"
#include "ui/UIWindow.h"
#include "ui/ViewReach.h"

namespace quelto {

namespace {

using Item = ScreenOutline::Item;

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

std::vector<const Item*> onlyLinks(const std::vector<const Item*>& items) {
    std::vector<const Item*> links;
    std::copy_if(items.begin(), items.end(), std::back_inserter(links),
                 [](const Item* item) { return item->kind == "link"; });
    return links;
}

// How surely a tap on a name shared by several items means each: the control a label names
// before the row that holds it, the row before the label.
int tapRank(const Item& item) {
    if (item.kind == "label") {
        return 2;
    }
    return item.kind == "row" ? 1 : 0;
}

std::string whereItIs(const Item& item) {
    std::string text = item.kind + " " + ScreenOutline::quoted(item.text);
    if (item.point) {
        text += " at " + std::to_string(static_cast<int>(std::lround(item.point->x))) + " " +
                std::to_string(static_cast<int>(std::lround(item.point->y)));
    }
    return text;
}

// The items that rank first; several of them are what the name could mean.
std::vector<const Item*> firstRanked(const std::vector<const Item*>& items) {
    int best = 3;
    for (const Item* item : items) {
        best = std::min(best, tapRank(*item));
    }
    std::vector<const Item*> first;
    std::copy_if(items.begin(), items.end(), std::back_inserter(first),
                 [best](const Item* item) { return tapRank(*item) == best; });
    return first;
}

std::string severalProblem(const std::string& name, const std::vector<const Item*>& items) {
    std::string problem = ScreenOutline::quoted(name) + " could be any of:";
    for (const Item* item : items) {
        problem += (item == items.front() ? " " : ", ") + whereItIs(*item);
    }
    return problem + "; name it by more of its text or tap at its point";
}

// Whether a tap may mean `item` by `name`: one of its names is it (`exactly`) or holds it.
bool isNamed(const Item& item, const std::string& name, bool exactly) {
    return std::any_of(item.names.begin(), item.names.end(),
                       [&](const std::string& candidate) {
                           return !candidate.empty() &&
                                  (exactly ? candidate == name : candidate.find(name) != std::string::npos);
                       }) ||
           (exactly && item.namedByKind(name));
}

// The items from `first` on that a tap may mean by `name`, those named exactly apart.
template <class Items>
void collectNamed(const Items& items, std::size_t first, const std::string& name, std::vector<const Item*>& exact,
                  std::vector<const Item*>& partial) {
    for (std::size_t index = first; index < items.size(); ++index) {
        const Item& item = items[index];
        if (!item.tap) {
            continue;
        }
        if (isNamed(item, name, true)) {
            exact.push_back(&item);
        } else if (isNamed(item, name, false)) {
            partial.push_back(&item);
        }
    }
}

}  // namespace

std::function<bool()> OutlineTapper::tapAt(const CGRect& rect) {
    return [point = ViewReach::middleOf(rect)] {
        TouchScreen::current().tap(point);
        return true;
    };
}

std::function<bool()> OutlineTapper::tapOnLink(const AttributedLabel& label, const NSTextCheckingResult& link) {
    return [weak = std::weak_ptr<const UIView>(label.shared_from_this()), link] {
        const auto held = std::static_pointer_cast<const AttributedLabel>(weak.lock());
        const std::optional<CGPoint> point = held ? pointOnLink(*held, link) : std::nullopt;
        if (point) {
            TouchScreen::current().tap(*point);
        }
        return point.has_value();
    };
}

std::function<bool()> OutlineTapper::pressBarButton(const std::shared_ptr<UIBarButtonItem>& item) {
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

const Item* OutlineTapper::find(const std::string& name, std::string& problem) const {
    std::vector<const Item*> exact;
    std::vector<const Item*> partial;
    collectNamed(outline_.items_, outline_.firstTappable(), name, exact, partial);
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
    if (!partial.empty()) {
        problem = severalProblem(name, partial);
    } else if (outline_.alertShown_) {
        problem = "the alert has no button " + ScreenOutline::quoted(name);
    } else if (outline_.pickerShown_) {
        problem = "the picker has no button " + ScreenOutline::quoted(name);
    } else if (std::string hidden = hiddenProblem(name); !hidden.empty()) {
        problem = std::move(hidden);
    } else {
        problem = "nothing to tap is called " + ScreenOutline::quoted(name);
    }
    return nullptr;
}

std::string OutlineTapper::hiddenProblem(const std::string& name) const {
    for (const bool exactly : {true, false}) {
        for (const ScreenOutline::Hidden& hidden : outline_.hidden_) {
            const auto cover = hidden.cover.lock();
            if (cover && hidden.item.tap && isNamed(hidden.item, name, exactly)) {
                return ScreenOutline::quoted(name) + " is hidden under " +
                       OutlineNamer::coverName(*cover, firstLineIn(*cover));
            }
        }
    }
    return "";
}

std::string OutlineTapper::firstLineIn(const UIView& view) const {
    for (std::size_t index = 0; index < outline_.items_.size(); ++index) {
        const UIView* drawn = outline_.painted_[index].view;
        if (drawn && drawn->isDescendantOfView(&view)) {
            const std::string line = ScreenOutline::lineOf(outline_.items_[index]);
            return line.substr(line.find_first_not_of(' '));
        }
    }
    return "";
}

std::string OutlineTapper::coverOver(const Item& item) const {
    const auto view = item.view.lock();
    const auto window = outline_.window_.lock();
    if (!view || !window || !item.point) {
        return "";
    }
    const UIView* hit = window->hitTest(*item.point);
    if (!hit || hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit) ||
        ViewReach::tapTaker(hit) == ViewReach::tapTaker(view.get())) {
        return "";  // the touch goes where a touch on the item itself goes
    }
    // The item of the hit view or of its nearest ancestor that is one (or that shows one, as a
    // waiting spinner): one over the whole screen that takes a tap (a guide) is tapped away
    // first; another takes the touch in the item's place.
    for (const UIView* taker = hit; taker; taker = taker->superview()) {
        for (std::size_t index = 0; index < outline_.items_.size(); ++index) {
            const Item& other = outline_.items_[index];
            if (other.view.lock().get() == taker || outline_.painted_[index].view == taker) {
                const std::string line = ScreenOutline::lineOf(other);
                const bool tappedAway = other.tap && ViewReach::coversTheScreen(*taker);
                return "is under " + line.substr(line.find_first_not_of(' ')) +
                       (tappedAway ? "; tap that first" : ", which takes the touch");
            }
        }
    }
    // Else what holds the hit view beside the item (a search's results laid over a list), by
    // the name it gives or what it shows.
    const UIView* over = hit;
    while (over->superview() && !view->isDescendantOfView(over->superview())) {
        over = over->superview();
    }
    return "is under " + OutlineNamer::coverName(*over, firstLineIn(*over)) + ", which takes the touch";
}

}  // namespace quelto
