#pragma once
// What the phone's screen shows, as a short text outline: the top screen's title (the heading it
// shows, else the title it was given, else its class in brackets), then what a
// person can see and touch, top of the tree first: labels, buttons, switches, text fields,
// table rows (in the order they show, top to bottom, as is all a scrolling view holds), a named
// picture laid over the screen that takes a tap (a first-time guide) and pictures that tell the
// screen reader what they show (also one in a text, as a web page's, once it came), toasts,
// waiting spinners (with their text; also one turning on its own, as by a message being sent)
// and action sheets in the window, the bar buttons of the top screen, the edit menu, the
// pickers and the alerts on top. Each line is one item:
//
//   [screen] 登录
//     label "欢迎"
//     field "13800138000" placeholder "手机号" focused
//     switch "自动登录" on
//     button "登录"
//     row "张三 | 在线 www.quelto.example" ticked new
//       button "删除"
//       link "www.quelto.example"
//     picture "张三"
//     toast "网络不可用"
//     waiting "正在保存…"
//   [picker] "选择生日" value "1990-05-12"
//     button "完成"
//   [alert] "标题 | 内容"
//     button "确定"
//   [end]
//
// Only views shown in the window count, only the part of each inside all its ancestors (what a
// finger can reach), and only what no opaque view drawn over it hides wholly (a search's results
// over its list). A secure field shows one dot per character. Pictures inside a label's text
// are left out of its text, as is the white space around it (a count padded with blanks). What
// takes no typing or touches but shows text (a disabled field, a page of text, a mark made of a
// button) is a label; a row without anything to show (a spacer)
// is left out. A tick mark (a view with the toggle trait) gives its state as a switch does:
// "ticked", "not ticked", or "locked" for one that cannot change; on a button, or on the row
// that shows it; a control or a row holding a lit red point adds "new". Every control has a
// name a person can type: what it tells the screen reader, its title or text, its placeholder
// (or the hint label inside it), the name of its picture, or, where it says nothing of itself,
// the label on its left on the same line, measured to the end of its text (a switch or an
// untitled button, which show it, or a field without a hint); one with none of these is named
// by its kind ("field"). Each item knows how a finger taps it: views at the middle of their
// reachable part through the touch screen (a label and a row's texts where the text shows; a
// rich label's links and phone numbers, items of their own, on a point of their text); bar
// buttons, alert buttons, edit-menu items, picker buttons and system action-sheet buttons,
// which the platform draws itself, by pressing them. OutlineLister makes the outline,
// OutlineNamer names what it lists and OutlineTapper finds what a tap means. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class UIView;
class UIViewController;
class UIWindow;

class ScreenOutline {
public:
    struct Item {
        // "label", "button", "switch", "field", "row", "link", "picture", "pages", "toast",
        // "sheet", "menu", "picker", "alert", "waiting"
        std::string kind{};
        std::string text{};
        std::string detail{};           // written after the text: a placeholder, "focused"
        std::vector<std::string> names{};  // what a tap may name it by
        int depth = 1;
        std::function<bool()> tap{};  // none for what cannot be tapped
        std::optional<CGPoint> point{};  // where a finger touches it, for what is on the screen
        std::optional<CGRect> rect{};    // its reachable part, for what is on the screen
        std::weak_ptr<const UIView> view{};  // the view that shows it, for what a finger touches
        // A row's texts, each with where it shows: a row named by one of them, or by a part of
        // one, is tapped there, as a finger would (a voice bubble plays, a post's text opens the
        // post where the row's middle would open its pictures).
        std::vector<std::pair<std::string, std::optional<CGPoint>>> parts{};

        // Taps where the text `name` names shows (a part named exactly, else the first part that
        // holds the name), else the whole item.
        bool tapNamed(const std::string& name) const;
        // Where a finger touches the text `name` names, else the item; none when the item is
        // not on the screen.
        std::optional<CGPoint> pointNamed(const std::string& name) const;
        // Whether the name was given by the item's kind, as it has none of its own.
        bool namedByKind(const std::string& name) const;

    private:
        const std::pair<std::string, std::optional<CGPoint>>* partNamed(const std::string& name) const;
    };

    // The outline of `window` as it is now (laid out first).
    static ScreenOutline of(UIWindow& window);

    // The screen on top: presented screens over their presenters, a navigation stack's top.
    static UIViewController* topScreen(UIWindow& window);
    // A text in the outline's quotes, and back (quotes and escapes are optional there).
    static std::string quoted(const std::string& text);
    static std::string unquoted(const std::string& text);

    const std::string& title() const { return title_; }
    const std::vector<Item>& items() const { return items_; }
    std::string text() const;

    // Whether `other` shows the same screen: the same screen under the same title, or under a
    // heading that only says something else (a tab's title telling the connection's state), and
    // the same alerts, sheets and toasts over it (what changes within a screen, a count or a
    // text, may differ).
    bool showsSameScreenAs(const ScreenOutline& other) const;
    // The item lines that differ from `before`'s, one a line without its indent: "~ " before a
    // line that took the place of another of its kind (a label of a label), "+ " before a new
    // line and "- " before one that went; first "~ [screen] <title>" when the title changed. Lines that stayed, if only in another
    // place among the changed ones, are left out.
    std::string changesSince(const ScreenOutline& before) const;

    // The item a tap on `name` means: one named exactly so, else the only one whose name
    // contains it (or the only such link: its text stands in its label too). Among several,
    // a control (a button, switch, field, link or picture) goes before a row and a row before a
    // label, as a finger means the control that a label names; more of the first kind are
    // several. Only the topmost alert's buttons while an alert shows, only the picker's while
    // one shows, and only the action sheet's while one shows. With none or several it says why
    // in `problem`, with where each of several is, or what hides an item of that name.
    const Item* find(const std::string& name, std::string& problem) const;
    // When something else lies over `item` where a finger would touch it and takes that touch,
    // what to say after the item's name: what it is, by its outline line ("is under picture
    // \"guide\"; tap that first" for what covers the screen, "is under button \"报名\", which
    // takes the touch" for another) or, unlisted, by the name it gives as a group, what it shows
    // or where it lies. Empty when the touch goes where a touch on the item itself goes. Only
    // for items shown by a view of the window (labels among them).
    std::string coverOver(const Item& item) const;

    // How a finger presses the top screen's left bar button, when it has one.
    static std::function<bool()> leftBarButton(UIViewController& top);

private:
    friend class OutlineLister;
    friend class OutlineTapper;

    // Where the walk drew an item: its view and the part of it that shows.
    struct Drawn {
        const UIView* view = nullptr;
        CGRect rect{};
    };
    // An item an opaque view drawn later hides wholly, and that view.
    struct Hidden {
        Item item;
        std::weak_ptr<const UIView> cover;
    };

    static std::string lineOf(const Item& item);
    std::vector<std::string> itemLines() const;
    // The first item a tap may mean: the topmost alert's, else the picker's, else the sheet's.
    std::size_t firstTappable() const;

    std::string title_;
    std::weak_ptr<UIViewController> screen_;
    // The view whose heading gives the title, when one does.
    std::weak_ptr<const UIView> heading_;
    std::weak_ptr<UIView> window_;
    std::vector<Item> items_;
    // By item, where the walk of the window drew it (no view for what the platform draws).
    std::vector<Drawn> painted_;
    std::vector<Hidden> hidden_;
    std::size_t firstAlertItem_ = 0;
    bool alertShown_ = false;
    // Where the app's action sheet begins, while one shows.
    std::size_t firstSheetItem_ = 0;
    bool sheetShown_ = false;
    // Where the newest picker begins, while one shows.
    std::size_t firstPickerItem_ = 0;
    bool pickerShown_ = false;
};

}  // namespace quelto
