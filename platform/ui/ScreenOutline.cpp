#include "ui/ScreenOutline.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>

#include "foundation/NSStringFromClass.h"
#include "foundation/UTF16.h"
#include "ui/ActionSheet.h"
#include "ui/AttributedLabel.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIActionSheet.h"
#include "ui/UIAlertView.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIPageControl.h"
#include "ui/UITableViewCell.h"
#include "ui/UITextField.h"
#include "ui/UISwitch.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// Below this a view is as good as invisible; hit-testing skips it too.
constexpr double kVisibleAlpha = 0.01;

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

std::string labelText(const UILabel& label) {
    return label.attributedText() ? label.attributedText()->string() : label.text();
}

std::string buttonText(const UIButton& button) {
    std::string title = button.currentTitle();
    if (title.empty()) {
        if (const auto styled = button.attributedTitleForState(button.state())) {
            title = styled->string();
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

// The texts of a row's labels, each with where it is touched (none when cut off); none of a
// control's.
void collectRowParts(UIView& view, std::vector<std::pair<std::string, std::optional<CGPoint>>>& parts) {
    if (view.isHidden() || view.alpha() < kVisibleAlpha) {
        return;
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        if (std::string text = labelText(*label); !text.empty()) {
            const CGRect rect = reachableRect(view);
            parts.emplace_back(std::move(text), CGRectGetWidth(rect) > 0 ? std::optional(middleOf(rect)) : std::nullopt);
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
    if (!window.isHidden()) {
        outline.outlineView(window, 1, false);
    }
    outline.outlineAlerts();
    return outline;
}

std::function<bool()> ScreenOutline::leftBarButton(UIViewController& top) {
    const auto& left = top.navigationItem().leftBarButtonItems;
    return left.empty() || !left.front() ? nullptr : pressBarButton(left.front());
}

void ScreenOutline::add(Item item) { items_.push_back(std::move(item)); }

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
    if (view.isHidden() || view.alpha() < kVisibleAlpha) {
        return;
    }
    const CGRect rect = reachableRect(view);
    const bool reachable = CGRectGetWidth(rect) > 0;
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
    if (dynamic_cast<const ActionSheet*>(&view)) {
        // The sheet takes every touch while it shows.
        sheetShown_ = true;
        firstSheetItem_ = items_.size();
    }
    if (const auto* toast = dynamic_cast<const ToastView*>(&view)) {
        add({.kind = "toast", .text = joined({toast->title().value_or(""), toast->message()}), .depth = depth});
        return;
    }
    if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
        add({.kind = "switch", .text = toggle->isOn() ? "on" : "off", .depth = depth, .tap = tapAt(rect),
             .point = middleOf(rect)});
        return;
    }
    if (const auto* pages = dynamic_cast<const UIPageControl*>(&view)) {
        // Page dots alone do not tell a reader of the outline that the screen turns.
        if (pages->numberOfPages() > 1) {
            add({.kind = "pages",
                 .text = std::to_string(pages->currentPage() + 1) + " of " + std::to_string(pages->numberOfPages()),
                 .depth = depth});
        }
        return;
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        const std::string text = labelText(*label);
        if (!inRow && !text.empty()) {
            add({.kind = "label", .text = text, .names = {text}, .depth = depth, .tap = tapAt(rect), .point = middleOf(rect)});
        }
        if (const auto* rich = dynamic_cast<const AttributedLabel*>(label)) {
            outlineLinks(*rich, text, inRow ? depth : depth + 1);
        }
        return;
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        const std::string title = buttonText(*button);
        const std::string picture = pictureName(*button);
        add({.kind = "button", .text = title, .detail = picture.empty() ? "" : "picture " + quoted(picture),
             .names = {title, picture}, .depth = depth, .tap = tapAt(rect), .point = middleOf(rect)});
        return;
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        const std::string& text = field->text();
        add({.kind = "field", .text = field->isSecureTextEntry() ? dots(text) : text,
             .detail = fieldDetail(field->placeholder(), field->isFirstResponder()),
             .names = {field->placeholder(), field->isSecureTextEntry() ? "" : text}, .depth = depth,
             .tap = tapAt(rect), .point = middleOf(rect)});
        return;
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        add({.kind = "field", .text = textView->text(),
             .detail = fieldDetail(textView->placeholder(), textView->isFirstResponder()),
             .names = {textView->placeholder(), textView->text()}, .depth = depth, .tap = tapAt(rect), .point = middleOf(rect)});
        return;
    }
    if (dynamic_cast<const UITableViewCell*>(&view)) {
        std::vector<std::pair<std::string, std::optional<CGPoint>>> parts;
        collectRowParts(view, parts);
        std::vector<std::string> names;
        for (const auto& part : parts) {
            names.push_back(part.first);
        }
        const std::string text = joined(names);
        names.push_back(text);
        add({.kind = "row", .text = text, .names = std::move(names), .depth = depth, .tap = tapAt(rect),
             .point = middleOf(rect), .parts = std::move(parts)});
        inRow = true;
        ++depth;
    }
    for (const auto& subview : view.subviews()) {
        outlineView(*subview, depth, inRow);
    }
}

// Links and phone numbers are tapped by their text, or a link by its address.
void ScreenOutline::outlineLinks(const AttributedLabel& label, const std::string& text, int depth) {
    for (const NSTextCheckingResult& link : label.links()) {
        const std::string shown = UTF16::substring(text, link.range);
        add({.kind = "link", .text = shown, .names = {shown, link.URL}, .depth = depth, .tap = tapOnLink(label, link)});
    }
}

void ScreenOutline::outlineAlerts() {
    for (const auto& alert : UIAlertView::visibleAlerts()) {
        firstAlertItem_ = items_.size();
        alertShown_ = true;
        add({.kind = "alert", .text = joined({alert->title(), alert->message()}), .depth = 0});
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
    return item.kind == "alert" || item.kind == "sheet" || item.kind == "toast";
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

const ScreenOutline::Item* ScreenOutline::find(const std::string& name, std::string& problem) const {
    const std::size_t firstTappable = alertShown_ ? firstAlertItem_ : sheetShown_ ? firstSheetItem_ : 0;
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(firstTappable);
    const auto named = [&](const Item& item, bool exactly) {
        return item.tap && std::any_of(item.names.begin(), item.names.end(), [&](const std::string& candidate) {
                   return !candidate.empty() && (exactly ? candidate == name : candidate.find(name) != std::string::npos);
               });
    };
    if (const auto exact = std::find_if(first, items_.end(), [&](const Item& item) { return named(item, true); });
        exact != items_.end()) {
        return &*exact;
    }
    std::vector<const Item*> partial;
    for (auto item = first; item != items_.end(); ++item) {
        if (named(*item, false)) {
            partial.push_back(&*item);
        }
    }
    if (partial.size() == 1) {
        return partial.front();
    }
    // A link's text also stands in the label or row that holds it: the link is meant.
    if (const std::vector<const Item*> links = onlyLinks(partial); links.size() == 1) {
        return links.front();
    }
    if (partial.empty()) {
        problem = alertShown_ ? "the alert has no button " + quoted(name) : "nothing to tap is called " + quoted(name);
    } else {
        problem = quoted(name) + " could be any of:";
        for (const Item* item : partial) {
            problem += ' ';
            problem += quoted(item->text);
        }
    }
    return nullptr;
}

}  // namespace quelto
