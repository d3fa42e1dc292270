#pragma once
// How the terminal's taps reach what the outline lists: which item a typed name means, what
// lies over it and would take the touch instead, and how a finger touches each kind of item
// (a view at the middle of its reachable part or where its named text shows, a link on a point
// of its text, what the platform draws itself by pressing it). Main thread.
#include <functional>
#include <memory>
#include <string>

#include "ui/CGGeometry.h"
#include "ui/ScreenOutline.h"

namespace quelto {

class AttributedLabel;
class NSTextCheckingResult;
class UIBarButtonItem;
class UIView;

class OutlineTapper {
public:
    explicit OutlineTapper(const ScreenOutline& outline) : outline_(outline) {}

    // See ScreenOutline::find and ScreenOutline::coverOver.
    const ScreenOutline::Item* find(const std::string& name, std::string& problem) const;
    std::string coverOver(const ScreenOutline::Item& item) const;

    // A tap through the touch screen at the middle of `rect`.
    static std::function<bool()> tapAt(const CGRect& rect);
    // A tap on a point of `link`'s text in `label`, looked for when tapped.
    static std::function<bool()> tapOnLink(const AttributedLabel& label, const NSTextCheckingResult& link);
    // A press of a bar button, which the navigation bar draws itself.
    static std::function<bool()> pressBarButton(const std::shared_ptr<UIBarButtonItem>& item);

private:
    // Why nothing shown is called `name` when a listed item is, but lies hidden under another
    // view (a search's results over the list); empty when none is.
    std::string hiddenProblem(const std::string& name) const;
    // The outline's first line of what `view` shows, without its indent; empty when none.
    std::string firstLineIn(const UIView& view) const;

    const ScreenOutline& outline_;
};

}  // namespace quelto
