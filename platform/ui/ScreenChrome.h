#pragma once
// What the phone draws by itself, beside the app's views: the status bar, the navigation bar's
// colour, title and buttons, the keyboard while it is up, the edit menu, the system action sheet
// and the pickers rising from the bottom and the system alert, each over the dimmed screen, the
// progress HUD's panel, the page dots and a table's section index. Each is given as pieces:
// views made for one drawing (never shown, never in a tree), or a view the app owns (a bar
// button's custom view, a title view) placed where the bar puts it without being moved. The
// renderer draws the pieces like any other view. Main thread.

#include <memory>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class UIView;
class UIWindow;

class ScreenChrome {
public:
    static constexpr double kStatusBarHeight = 20;

    struct Piece {
        CGRect frame;                        // where the view goes; it is drawn at its own size
        std::shared_ptr<const UIView> view;
    };

    // What the platform draws for `view` over its content and under its subviews, in the
    // view's coordinates: a navigation bar's items, a progress HUD's panel, page dots. None for
    // other views.
    static std::vector<Piece> piecesOf(const UIView& view);
    // What the platform draws for `view` over its subviews, in the view's visible frame: a
    // table's section index. None for other views.
    static std::vector<Piece> piecesOverSubviewsOf(const UIView& view);
    // What the phone shows over everything in `window`, in its coordinates: the keyboard, the
    // edit menu, the system action sheets shown in it, the pickers and the newest alert, each
    // sheet, picker and alert over the dimmed screen, then the status bar.
    static std::vector<Piece> overlaysOf(const UIWindow& window);
};

}  // namespace quelto
