#pragma once
// Lists what a window shows into a ScreenOutline: the top screen's title (the first heading it
// shows, else the title it was given), then walks the views in the order they are drawn
// (what a scrolling view holds top to bottom), makes an item of each label, control, row,
// picture, toast, spinner, sheet and page dots (how each is called comes from OutlineNamer,
// how it is tapped from OutlineTapper), leaves out what an opaque view drawn later hides
// wholly, then adds what the platform draws itself: the top screen's bar buttons, the edit
// menu, the pickers and the alerts. Main thread.
#include <string>
#include <utility>
#include <vector>

#include "ui/CGGeometry.h"
#include "ui/ScreenOutline.h"

namespace quelto {

class ActionSheet;
class AttributedLabel;
class NSAttributedString;
class UIView;
class UIViewController;
class UIWindow;

class OutlineLister {
public:
    explicit OutlineLister(ScreenOutline& outline) : outline_(outline) {}

    void list(UIWindow& window);

private:
    using Drawn = ScreenOutline::Drawn;
    using Parts = std::vector<std::pair<std::string, std::optional<CGPoint>>>;

    std::string titleOf(const UIViewController& top) const;
    void noteHeading(const UIView& view, const std::string& text);
    void listView(UIView& view, int depth, bool inRow);
    // The view's own item, if it is one; false when its subviews are not looked at.
    bool listItem(UIView& view, const CGRect& rect, int depth, bool inRow);
    bool listShown(UIView& view, const CGRect& rect, int depth, bool inRow);
    bool listControl(UIView& view, const CGRect& rect, int depth);
    bool listRow(UIView& view, const CGRect& rect, int depth);
    static bool actsAsRow(const UIView& view);
    void listModal(UIView& view);
    void listSheet(UIView& view, int depth);
    void listAppSheet(const ActionSheet& sheet, int depth);
    void listLinks(const AttributedLabel& label, const std::string& text, int depth);
    void listPictures(const NSAttributedString& text, int depth);
    void listBarButtons(UIViewController& top);
    void listMenu();
    void listPickers();
    void listAlerts();
    void dropCovered();
    void add(ScreenOutline::Item item);
    // An item that a finger touches at the middle of `rect`, `taker` taking the touch.
    bool addTouched(ScreenOutline::Item item, const UIView& view, const CGRect& rect, int depth,
                    const UIView* taker = nullptr);
    static void collectRowParts(const UIView& view, Parts& parts, const UIView* skipped = nullptr);

    ScreenOutline& outline_;
    // The views with a background nothing shows through, in the order of the walk.
    std::vector<Drawn> opaque_;
    Drawn drawing_;
    // The top screen's view, and the first heading shown in it and the view that shows it.
    const UIView* topView_ = nullptr;
    std::string heading_;
    const UIView* headingView_ = nullptr;
    // The label of the alert being listed, while its views are.
    std::string modalText_;
};

}  // namespace quelto
