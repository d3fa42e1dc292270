#include "ui/ScreenOutline.h"

#include <algorithm>
#include <string_view>

#include "ui/OutlineLister.h"
#include "ui/OutlineTapper.h"
#include "ui/TouchScreen.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// The most lines of a change the outline lines up one by one; a longer one (a new list) is
// written as lines that took others' places, went and came.
constexpr std::size_t kMostAlignedLines = 1000;

using Lines = std::vector<std::string>;

bool isOutlineOverlay(const ScreenOutline::Item& item) {
    return item.kind == "alert" || item.kind == "sheet" || item.kind == "toast" || item.kind == "menu" ||
           item.kind == "picker";
}

// What a line of the outline says: the line without its indent.
std::string saidBy(const std::string& line) {
    const auto text = line.find_first_not_of(' ');
    return text == std::string::npos ? std::string() : line.substr(text);
}

std::string changeLine(const char* mark, const std::string& said) { return mark + said + "\n"; }

// The kind a line says it is: its first word ("label", "[alert]").
std::string_view kindOf(std::string_view said) { return said.substr(0, said.find(' ')); }

// One stretch of lines between lines that stayed: the first lines that went take the places of
// as many new ones of their kind ("~"; not one that says what the line before it said), the
// rest went ("-") or came ("+"): a text that came where a spinner went is new.
std::string changedStretch(const Lines& old, std::size_t oldFrom, std::size_t oldTo, const Lines& now,
                           std::size_t nowFrom, std::size_t nowTo) {
    const std::size_t paired = std::min(oldTo - oldFrom, nowTo - nowFrom);
    std::string changed;
    std::string went;
    std::string came;
    for (std::size_t i = 0; i < paired; ++i) {
        const std::string& before = old[oldFrom + i];
        const std::string& after = now[nowFrom + i];
        if (kindOf(before) != kindOf(after)) {
            went += changeLine("- ", before);
            came += changeLine("+ ", after);
        } else if (before != after) {
            changed += changeLine("~ ", after);
        }
    }
    for (std::size_t i = oldFrom + paired; i < oldTo; ++i) {
        went += changeLine("- ", old[i]);
    }
    for (std::size_t i = nowFrom + paired; i < nowTo; ++i) {
        came += changeLine("+ ", now[i]);
    }
    return changed + went + came;
}

// The changes between old[oldFrom, oldTo) and now[nowFrom, nowTo): the longest run of lines both
// keep in order stayed (a line only shifted by one that went above it and one that came below
// did not change), the stretches between them changed.
std::string alignedChanges(const Lines& old, std::size_t oldFrom, std::size_t oldTo, const Lines& now,
                           std::size_t nowFrom, std::size_t nowTo) {
    const std::size_t rows = oldTo - oldFrom;
    const std::size_t columns = nowTo - nowFrom;
    if (rows > kMostAlignedLines || columns > kMostAlignedLines) {
        return changedStretch(old, oldFrom, oldTo, now, nowFrom, nowTo);
    }
    // kept[i][j]: the most lines old[oldFrom + i ...] and now[nowFrom + j ...] keep in order.
    std::vector<std::vector<std::size_t>> kept(rows + 1, std::vector<std::size_t>(columns + 1, 0));
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            kept[i][j] = old[oldFrom + i] == now[nowFrom + j] ? kept[i + 1][j + 1] + 1
                                                               : std::max(kept[i + 1][j], kept[i][j + 1]);
        }
    }
    std::string out;
    std::size_t i = 0, j = 0, stretchI = 0, stretchJ = 0;
    while (i < rows || j < columns) {
        if (i < rows && j < columns && old[oldFrom + i] == now[nowFrom + j]) {
            out += changedStretch(old, oldFrom + stretchI, oldFrom + i, now, nowFrom + stretchJ, nowFrom + j);
            stretchI = ++i;
            stretchJ = ++j;
        } else if (j < columns && (i == rows || kept[i][j + 1] >= kept[i + 1][j])) {
            ++j;
        } else {
            ++i;
        }
    }
    return out + changedStretch(old, oldFrom + stretchI, oldFrom + rows, now, nowFrom + stretchJ, nowFrom + columns);
}

}  // namespace

ScreenOutline ScreenOutline::of(UIWindow& window) {
    ScreenOutline outline;
    OutlineLister(outline).list(window);
    return outline;
}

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

std::function<bool()> ScreenOutline::leftBarButton(UIViewController& top) {
    const auto& left = top.navigationItem().leftBarButtonItems;
    return left.empty() || !left.front() ? nullptr : OutlineTapper::pressBarButton(left.front());
}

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

std::string ScreenOutline::lineOf(const Item& item) {
    std::string line;
    if (item.depth == 0) {
        line = "[" + item.kind + "] ";
    } else {
        line.assign(2 * static_cast<std::size_t>(item.depth), ' ');
        line += item.kind + " ";
    }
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
    std::string out = "[screen] " + title_ + "\n";
    for (const std::string& line : itemLines()) {
        out += line;
        out += '\n';
    }
    out += "[end]\n";
    return out;
}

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
    const bool sameScreen = !screen_.owner_before(other.screen_) && !other.screen_.owner_before(screen_);
    const std::shared_ptr<const UIView> heading = heading_.lock();
    const bool sameHeading = heading && heading == other.heading_.lock();
    return sameScreen && (title_ == other.title_ || sameHeading) && overlays(*this) == overlays(other);
}

std::string ScreenOutline::changesSince(const ScreenOutline& before) const {
    // Lines are compared by what they say: a line only moved in or out of a row says the same.
    const auto said = [](std::vector<std::string> lines) {
        for (std::string& line : lines) {
            line = saidBy(line);
        }
        return lines;
    };
    const Lines old = said(before.itemLines());
    const Lines now = said(itemLines());
    // What stayed at the top and at the bottom is left out; the rest is lined up.
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail]) {
        ++tail;
    }
    const std::string retitled = title_ == before.title_ ? "" : changeLine("~ ", "[screen] " + title_);
    return retitled + alignedChanges(old, head, old.size() - tail, now, head, now.size() - tail);
}

std::size_t ScreenOutline::firstTappable() const {
    return alertShown_ ? firstAlertItem_ : pickerShown_ ? firstPickerItem_ : sheetShown_ ? firstSheetItem_ : 0;
}

const ScreenOutline::Item* ScreenOutline::find(const std::string& name, std::string& problem) const {
    return OutlineTapper(*this).find(name, problem);
}

std::string ScreenOutline::coverOver(const Item& item) const { return OutlineTapper(*this).coverOver(item); }

const std::pair<std::string, std::optional<CGPoint>>* ScreenOutline::Item::partNamed(const std::string& name) const {
    const auto shown = [](const auto& part) { return part.second.has_value(); };
    for (const bool exactly : {true, false}) {
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& candidate) {
            return shown(candidate) &&
                   (exactly ? candidate.first == name : candidate.first.find(name) != std::string::npos);
        });
        if (part != parts.end()) {
            return &*part;
        }
    }
    return nullptr;
}

bool ScreenOutline::Item::tapNamed(const std::string& name) const {
    if (const auto* part = partNamed(name)) {
        TouchScreen::current().tap(*part->second);
        return true;
    }
    return tap && tap();
}

std::optional<CGPoint> ScreenOutline::Item::pointNamed(const std::string& name) const {
    const auto* part = partNamed(name);
    return part ? part->second : point;
}

bool ScreenOutline::Item::namedByKind(const std::string& name) const {
    return name == kind && std::all_of(names.begin(), names.end(), [](const std::string& own) { return own.empty(); });
}

}  // namespace quelto
