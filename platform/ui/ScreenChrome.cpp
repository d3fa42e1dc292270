/*
 * Turns the current state of bars, alerts, sheets, pickers, the keyboard and other system parts
 * into lists of views, each with the frame to draw it at. A list runs from back to front, so
 * backgrounds come before the text on them, and it is built anew on each call with nothing kept.
 * The public functions at the end choose a builder by the view's type or stack the window's
 * overlays in a fixed order. Pieces of a single view use its own coordinates, overlays those of
 * the window.
 */
#include "ui/ScreenChrome.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/NSCalendar.h"
#include "services/UIApplication.h"
#include "ui/AbstractActionSheetPicker.h"
#include "ui/NSStringDrawing.h"
#include "ui/ProgressHUD.h"
#include "ui/UIActionSheet.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIAlertView.h"
#include "ui/UIImageView.h"
#include "ui/UIKeyboard.h"
#include "ui/UILabel.h"
#include "ui/UIMenuController.h"
#include "ui/UINavigationBar.h"
#include "ui/UIPageControl.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

using Piece = ScreenChrome::Piece;

constexpr UIColor kChromeBlue = UIColor::fromRGB(0, 122, 255);
constexpr UIColor kChromeRed = UIColor::fromRGB(255, 59, 48);
constexpr UIColor kChromeGrey = UIColor::fromRGB(143, 143, 143);
constexpr UIColor kChromeDim = UIColor::colorWithWhite(0, 0.4);
constexpr UIColor kChromePanel = UIColor::colorWithWhite(0.97, 1);
constexpr UIColor kChromeHairline = UIColor::colorWithWhite(0.8, 1);
constexpr UIColor kChromeBar = UIColor::colorWithWhite(0.97, 1);
constexpr double kChromeHairlineWidth = 0.5;
constexpr double kBarEdge = 8;       // from a navigation bar's side to its outer button
constexpr double kBarItemGap = 8;    // between two buttons of a bar, and around its title
constexpr double kButtonRowHeight = 44;
constexpr double kAlertWidth = 270;
constexpr double kAlertInset = 16;
constexpr double kAlertFieldHeight = 29;
constexpr double kSheetMargin = 8;

// A rect narrower than its insets shrinks to zero and never goes negative: a width of 10 with `dx`
// 8 gives 0, not -6.
CGRect chromeInset(CGRect rect, double dx, double dy) {
    return CGRectMake(rect.origin.x + dx, rect.origin.y + dy, std::max(0.0, rect.size.width - 2 * dx),
                      std::max(0.0, rect.size.height - 2 * dy));
}

Piece chromePiece(std::shared_ptr<UIView> view) {
    // Read before the pointer is moved into the result, since `view` is empty after that.
    const CGRect frame = view->frame();
    return {frame, std::move(view)};
}

Piece chromeBox(CGRect frame, UIColor color, double cornerRadius = 0) {
    auto box = std::make_shared<UIView>(frame);
    box->setBackgroundColor(color);
    box->layer().cornerRadius = cornerRadius;
    return chromePiece(std::move(box));
}

Piece chromeLabel(const std::string& text, const UIFont& font, UIColor color, CGRect frame,
                  NSTextAlignment alignment = NSTextAlignment::Center, int lines = 1) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setNumberOfLines(lines);
    return chromePiece(std::move(label));
}

// The height of `text` wrapped within `width`; 0 for no text.
double chromeTextHeight(const std::string& text, const UIFont& font, double width) {
    // The height is left open, so this is what the whole text needs; a caller with less room has
    // to cut it itself.
    return NSStringDrawing::boundingRectWithSize(text, CGSizeMake(width, CGFLOAT_MAX), font, {}).size.height;
}

// A button of a bar, an alert or a sheet: its title in the middle of its row.
Piece chromeButtonTitle(const std::string& title, CGRect row, const UIFont& font, UIColor color) {
    // The side inset keeps a long title off the edges of its row, and so off the line between two
    // buttons side by side.
    return chromeLabel(title, font, color, chromeInset(row, kBarItemGap, 0));
}

// Navigation bar.

// A bar button at `x` (its left side, or its right side when `fromRight`); gives its width.
double addBarButton(std::vector<Piece>& pieces, const UIBarButtonItem& item, UIColor tint, double x, bool fromRight,
                    double barHeight) {
    // A custom view wins over an image, and an image over the title. The returned width leaves out
    // any gap, which the caller adds before it places the next button.
    CGSize size;
    std::shared_ptr<const UIView> view;
    if (const auto& custom = item.customView()) {
        size = custom->bounds().size;
        view = custom;
    } else if (const auto& image = item.image()) {
        size = image->size();
        view = std::make_shared<UIImageView>(image);
    } else {
        const UIFont font = item.style() == UIBarButtonItemStyle::Done ? UIFont::boldSystemFontOfSize(17)
                                                                          : UIFont::systemFontOfSize(17);
        // The item's own tint outranks that of the bar.
        const UIColor color = item.tintColor().value_or(tint);
        size = CGSizeMake(NSStringDrawing::widthOfText(item.title(), font), barHeight);
        // A disabled title keeps 35 percent of its colour's alpha, so a tint that is already half
        // clear drops to 0.175.
        const UIColor shown = item.isEnabled() ? color : color.colorWithAlphaComponent(color.alpha() * 0.35);
        // Only the view of this piece is used; its place in the bar is worked out below.
        view = chromeLabel(item.title(), font, shown, CGRect{{}, size}).view;
    }
    const double left = fromRight ? x - size.width : x;
    // Centred in the bar's height: an image 30 high in a bar of 44 lies at y 7.
    pieces.push_back({CGRectMake(left, (barHeight - size.height) / 2, size.width, size.height), std::move(view)});
    return size.width;
}

// The back button: a chevron and the title of the screen underneath.
double addBackButton(std::vector<Piece>& pieces, const UINavigationItem& back, UIColor tint, double barHeight) {
    // The title starts at 8 + 14 + 4 = 26. The result is measured from the bar's edge inset, as
    // for the other buttons: a title 60 wide gives 26 + 60 - 8 = 78.
    constexpr double kChevronWidth = 14;
    pieces.push_back(chromeLabel("\u2039", UIFont::systemFontOfSize(40), tint,
                                 CGRectMake(kBarEdge, -4, kChevronWidth + 10, barHeight), NSTextAlignment::Left));
    // The screen underneath can name its back button itself; otherwise its title is used.
    const std::string title = back.backBarButtonItem ? back.backBarButtonItem->title() : back.title;
    const UIFont font = UIFont::systemFontOfSize(17);
    // Capped at 100 so that a long title underneath leaves room for the bar's own title.
    const double titleWidth = std::min(NSStringDrawing::widthOfText(title, font), 100.0);
    const double titleLeft = kBarEdge + kChevronWidth + 4;
    pieces.push_back(chromeLabel(title, font, tint, CGRectMake(titleLeft, 0, titleWidth, barHeight),
                                 NSTextAlignment::Left));
    return titleLeft + titleWidth - kBarEdge;
}

// `side` is the room taken on the fuller side of the bar. It is kept free on both sides, so the
// title stays centred on the bar and not between the buttons. In a bar 320 wide with `side` 94,
// the title gets at most 320 - 2 * 102 = 116.
void addBarTitle(std::vector<Piece>& pieces, const UINavigationBar& bar, const UINavigationItem& item, double side) {
    const CGSize size = bar.bounds().size;
    // A title view keeps its own size and is centred without regard to `side`.
    if (const auto& titleView = item.titleView) {
        const CGSize own = titleView->bounds().size;
        pieces.push_back({CGRectMake((size.width - own.width) / 2, (size.height - own.height) / 2, own.width,
                                     own.height),
                          titleView});
        return;
    }
    const TextAttributes& look = bar.titleTextAttributes();
    const UIFont font = look.font.value_or(UIFont::boldSystemFontOfSize(17));
    const double room = std::max(0.0, size.width - 2 * (side + kBarItemGap));
    const double width = std::min(NSStringDrawing::widthOfText(item.title, font), room);
    // The default ink contrasts with the bar's style; a colour set in the title attributes
    // outranks it.
    const UIColor ink = bar.barStyle() == UIBarStyle::Black ? UIColor::whiteColor() : UIColor::blackColor();
    pieces.push_back(chromeLabel(item.title, font, look.foregroundColor.value_or(ink),
                                 CGRectMake((size.width - width) / 2, 0, width, size.height)));
}

// A black bar without a tint of its own is the platform's dark one, see-through when translucent.
UIColor navigationBarColour(const UINavigationBar& bar) {
    if (bar.barTintColor()) {
        return *bar.barTintColor();
    }
    if (bar.barStyle() == UIBarStyle::Black) {
        return UIColor::colorWithWhite(0, bar.isTranslucent() ? 0.75 : 1);
    }
    return bar.backgroundColor().value_or(kChromeBar);
}

std::vector<Piece> navigationBarPieces(const UINavigationBar& bar) {
    std::vector<Piece> pieces;
    const CGSize size = bar.bounds().size;
    // A bar right below the status bar spreads its colour under it, as on the phone.
    const double top = bar.convertRectToView(bar.bounds(), nullptr).origin.y;
    // A bar at y 20 under a status bar 20 high gets an `under` of 20, so its box starts at -20 and
    // still ends at the bar's bottom. A bar at the very top, or one farther down, is not extended.
    const double under = top > 0 && top <= ScreenChrome::kStatusBarHeight ? top : 0;
    const UIColor color = navigationBarColour(bar);
    // A fully clear bar draws neither a background nor the line below it, but its buttons and
    // title still follow.
    if (color.alpha() > 0) {
        pieces.push_back(chromeBox(CGRectMake(0, -under, size.width, size.height + under), color));
        pieces.push_back(chromeBox(CGRectMake(0, size.height, size.width, kChromeHairlineWidth),
                                   UIColor::colorWithWhite(0, 0.3)));
    }
    const auto item = bar.topItem();
    if (!item) {
        return pieces;
    }
    const UIColor tint = bar.tintColor().value_or(kChromeBlue);
    double left = kBarEdge;
    const auto back = bar.backItem();
    // Left buttons of the item's own replace the back button, and so does its wish to hide it.
    // Without an item underneath there is nothing to go back to.
    if (item->leftBarButtonItems.empty() && !item->hidesBackButton && back) {
        left += addBackButton(pieces, *back, tint, size.height) + kBarItemGap;
    }
    for (const auto& button : item->leftBarButtonItems) {
        if (button) {
            left += addBarButton(pieces, *button, tint, left, false, size.height) + kBarItemGap;
        }
    }
    // Placed from the outer edge inwards, so the first item of the list is the rightmost one.
    double right = size.width - kBarEdge;
    for (const auto& button : item->rightBarButtonItems) {
        if (button) {
            right -= addBarButton(pieces, *button, tint, right, true, size.height) + kBarItemGap;
        }
    }
    // Both sides are counted from the bar's edge with their gaps. In a bar 320 wide, `left` 94 and
    // `right` 260 take 94 and 60, so 94 is kept free on each side.
    addBarTitle(pieces, bar, *item, std::max(left, size.width - right));
    return pieces;
}

// Alerts and sheets.

struct ChromeButton {
    std::string title;
    bool bold = false;
    bool destructive = false;
};

// A column of buttons from `top` down inside `panel`, each under a hairline; gives its bottom.
double addButtonColumn(std::vector<Piece>& pieces, const std::vector<ChromeButton>& buttons, CGRect panel, double top,
                       const UIFont& font) {
    for (const ChromeButton& button : buttons) {
        // The line goes in before its title, and the first button has one too. The action sheet
        // relies on this when it takes the first line out again.
        pieces.push_back(chromeBox(CGRectMake(panel.origin.x, top, panel.size.width, kChromeHairlineWidth),
                                   kChromeHairline));
        // A bold button changes the weight only and keeps the size of the column's font.
        const UIFont shown = button.bold ? UIFont::boldSystemFontOfSize(font.pointSize()) : font;
        pieces.push_back(chromeButtonTitle(button.title,
                                           CGRectMake(panel.origin.x, top, panel.size.width, kButtonRowHeight), shown,
                                           button.destructive ? kChromeRed : kChromeBlue));
        top += kButtonRowHeight;
    }
    return top;
}

// An alert's buttons in the order the phone shows them: the cancel button left of a single
// other button, else last.
std::vector<ChromeButton> alertButtons(const UIAlertView& alert) {
    std::vector<ChromeButton> buttons;
    for (std::size_t index = 0; index < alert.numberOfButtons(); ++index) {
        // The cancel index is optional, and an index never equals an empty optional, so an alert
        // without a cancel button keeps all its buttons here.
        if (index != alert.cancelButtonIndex()) {
            buttons.push_back({alert.buttonTitleAtIndex(index)});
        }
    }
    if (const auto cancel = alert.cancelButtonIndex()) {
        const ChromeButton button{alert.buttonTitleAtIndex(*cancel), true};
        // With one other button the result is cancel, other; with two it is first, second, cancel.
        // A cancel button alone simply becomes the whole list.
        buttons.insert(buttons.size() == 1 ? buttons.begin() : buttons.end(), button);
    }
    return buttons;
}

std::vector<const UITextField*> alertFields(const UIAlertView& alert) {
    std::vector<const UITextField*> fields;
    // The count so far is the next index to ask for, and the first null ends the list.
    while (const UITextField* field = alert.textFieldAtIndex(fields.size())) {
        fields.push_back(field);
    }
    return fields;
}

void addAlertField(std::vector<Piece>& pieces, const UITextField& field, CGRect frame) {
    auto box = std::make_shared<UIView>(frame);
    box->setBackgroundColor(UIColor::whiteColor());
    box->layer().borderWidth = kChromeHairlineWidth;
    box->layer().borderColor = kChromeHairline;
    pieces.push_back(chromePiece(std::move(box)));
    const bool empty = field.text().empty();
    // An empty field shows its placeholder, drawn in grey below. The placeholder of a secure field
    // stays readable, because only typed text is masked.
    std::string text = empty ? field.placeholder() : field.text();
    if (!empty && field.isSecureTextEntry()) {
        text.clear();
        for (const char byte : field.text()) {
            // One bullet for each code point: UTF-8 continuation bytes, which look like 10xxxxxx,
            // add none. A two-byte letter such as C3 A9 therefore gives a single bullet.
            text += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? "\u2022" : "";
        }
    }
    pieces.push_back(chromeLabel(text, UIFont::systemFontOfSize(13), empty ? kChromeGrey : UIColor::blackColor(),
                                 chromeInset(frame, 4, 0), NSTextAlignment::Left));
}

// Heights are added up first, because the panel is centred on the screen. With a title 20 high, a
// message 32 high, no fields and two buttons, the fixed part is 32 + 20 + 4 + 44 = 100 and the
// panel 132 high. On a 320 by 480 screen it lies at (25, 174), and its buttons start at 262.
std::vector<Piece> alertPieces(const UIAlertView& alert, CGRect screen) {
    std::vector<Piece> pieces{chromeBox(screen, kChromeDim)};
    const double inner = kAlertWidth - 2 * kAlertInset;
    const UIFont titleFont = UIFont::boldSystemFontOfSize(17);
    const UIFont messageFont = UIFont::systemFontOfSize(13);
    const std::vector<ChromeButton> buttons = alertButtons(alert);
    const std::vector<const UITextField*> fields = alertFields(alert);
    // Exactly two buttons share one row; a single button or three and more are stacked, one row
    // each.
    const bool sideBySide = buttons.size() == 2;
    const double buttonsHeight = kButtonRowHeight * static_cast<double>(sideBySide ? 1 : buttons.size());
    // Each field counts with the gap of 4 above it, which the loop that places the fields must
    // match.
    const double fieldsHeight = static_cast<double>(fields.size()) * (kAlertFieldHeight + 4);
    const double titleHeight = chromeTextHeight(alert.title(), titleFont, inner);
    // A long message is cut to what fits on the screen.
    const double fixed = 2 * kAlertInset + titleHeight + 4 + fieldsHeight + buttonsHeight;
    // Keeps 40 of the screen's height free: at 480 with a fixed part of 100, the message gets at
    // most 340. The inner maximum keeps the upper bound from falling below zero, since std::clamp
    // needs its bounds in order.
    const double messageHeight = std::clamp(chromeTextHeight(alert.message(), messageFont, inner), 0.0,
                                            std::max(0.0, screen.size.height - 40 - fixed));
    const double height = fixed + messageHeight;
    const CGRect panel = CGRectMake(CGRectGetMidX(screen) - kAlertWidth / 2, CGRectGetMidY(screen) - height / 2,
                                    kAlertWidth, height);
    pieces.push_back(chromeBox(panel, kChromePanel, 7));
    double y = panel.origin.y + kAlertInset;
    const double x = panel.origin.x + kAlertInset;
    // Zero lines means no limit, so the title wraps to the height measured for it above.
    pieces.push_back(chromeLabel(alert.title(), titleFont, UIColor::blackColor(), CGRectMake(x, y, inner, titleHeight),
                                 NSTextAlignment::Center, 0));
    y += titleHeight + 4;
    pieces.push_back(chromeLabel(alert.message(), messageFont, UIColor::blackColor(),
                                 CGRectMake(x, y, inner, messageHeight), NSTextAlignment::Center, 0));
    y += messageHeight;
    for (const UITextField* field : fields) {
        addAlertField(pieces, *field, CGRectMake(x, y + 4, inner, kAlertFieldHeight));
        y += kAlertFieldHeight + 4;
    }
    // Counted up from the panel's bottom, which leaves the lower inset between the content and the
    // buttons.
    const double buttonsTop = CGRectGetMaxY(panel) - buttonsHeight;
    if (!sideBySide) {
        addButtonColumn(pieces, buttons, panel, buttonsTop, UIFont::systemFontOfSize(17));
        return pieces;
    }
    pieces.push_back(chromeBox(CGRectMake(panel.origin.x, buttonsTop, kAlertWidth, kChromeHairlineWidth),
                               kChromeHairline));
    // The upright line between the two halves, as tall as the button row.
    pieces.push_back(chromeBox(CGRectMake(CGRectGetMidX(panel), buttonsTop, kChromeHairlineWidth, kButtonRowHeight),
                               kChromeHairline));
    for (std::size_t i = 0; i < 2; ++i) {
        // Each half is 135 wide. A cancel button is on the left, because alertButtons puts it
        // first when there is one other.
        const CGRect row = CGRectMake(panel.origin.x + static_cast<double>(i) * kAlertWidth / 2, buttonsTop,
                                      kAlertWidth / 2, kButtonRowHeight);
        const UIFont font = buttons[i].bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17);
        pieces.push_back(chromeButtonTitle(buttons[i].title, row, font, kChromeBlue));
    }
    return pieces;
}

// A sheet over the dimmed screen: its title and buttons in a rounded group at the bottom, the
// cancel button in a group of its own below them.
std::vector<Piece> actionSheetPieces(const UIActionSheet& sheet, CGRect bounds) {
    std::vector<Piece> pieces{chromeBox(bounds, kChromeDim)};
    const double width = bounds.size.width - 2 * kSheetMargin;
    const UIFont buttonFont = UIFont::systemFontOfSize(20);
    // The lowest edge still free; it moves up as groups are placed. On a screen 480 high it starts
    // at 472, the cancel row takes 428 to 472, and the next group ends at 420.
    double bottom = bounds.size.height - kSheetMargin;
    if (const auto cancel = sheet.cancelButtonIndex()) {
        const CGRect row = CGRectMake(kSheetMargin, bottom - kButtonRowHeight, width, kButtonRowHeight);
        pieces.push_back(chromeBox(row, kChromePanel, 4));
        pieces.push_back(chromeButtonTitle(sheet.buttonTitleAtIndex(*cancel), row,
                                           UIFont::boldSystemFontOfSize(20), kChromeBlue));
        bottom -= kButtonRowHeight + kSheetMargin;
    }
    std::vector<ChromeButton> buttons;
    for (std::size_t index = 0; index < sheet.numberOfButtons(); ++index) {
        if (index != sheet.cancelButtonIndex()) {
            // Without a destructive index the comparison is false for every button, so none is
            // drawn in red.
            buttons.push_back({sheet.buttonTitleAtIndex(index), false, index == sheet.destructiveButtonIndex()});
        }
    }
    const std::string title = sheet.title().value_or("");
    const UIFont titleFont = UIFont::systemFontOfSize(13);
    // The 28 is 14 above and 14 below the title, the same inset its label gets further down.
    // Without a title the group starts directly with its buttons.
    const double titleHeight = title.empty() ? 0 : chromeTextHeight(title, titleFont, width - 2 * kAlertInset) + 28;
    const double height = titleHeight + kButtonRowHeight * static_cast<double>(buttons.size());
    // With neither a title nor other buttons there is no group to draw, just the dimmed screen and
    // perhaps the cancel button.
    if (height <= 0) {
        return pieces;
    }
    const CGRect group = CGRectMake(kSheetMargin, bottom - height, width, height);
    pieces.push_back(chromeBox(group, kChromePanel, 4));
    if (!title.empty()) {
        pieces.push_back(chromeLabel(title, titleFont, kChromeGrey, chromeInset(CGRectMake(group.origin.x, group.origin.y,
                                                                                          width, titleHeight),
                                                                               kAlertInset, 14),
                                     NSTextAlignment::Center, 0));
    }
    // The first button's hairline would stand on the group's rounded top edge.
    const std::size_t first = pieces.size();
    addButtonColumn(pieces, buttons, group, group.origin.y + titleHeight, buttonFont);
    // Under a title the first line stays, as it parts the title from the buttons. The test for
    // buttons makes sure there is a line to erase.
    if (title.empty() && !buttons.empty()) {
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return pieces;
}

// The system sheets shown in `view`'s tree, in the order they are drawn.
void collectShownSheets(const UIView& view, std::vector<const UIActionSheet*>& sheets) {
    // A hidden view hides all that is in it, so its subviews are not searched.
    if (view.isHidden()) {
        return;
    }
    if (const auto* sheet = dynamic_cast<const UIActionSheet*>(&view)) {
        sheets.push_back(sheet);
    }
    // A view comes before its subviews, and these follow in their own order, so a sheet found
    // later is drawn over an earlier one.
    for (const auto& subview : view.subviews()) {
        collectShownSheets(*subview, sheets);
    }
}

// The HUD's panel, spinner and labels, where its parts lie.
std::vector<Piece> progressHUDPieces(const ProgressHUD& hud) {
    // The HUD's own layout is used, so the drawn parts line up with the custom view it places by
    // the same numbers.
    const ProgressHUD::Parts parts = hud.parts();
    // A colour set on the HUD is used as it stands, and `opacity` counts only without one.
    std::vector<Piece> pieces{chromeBox(parts.panel, hud.color.value_or(UIColor::colorWithWhite(0, hud.opacity)), 10)};
    // Only this mode has a spinner to draw; a custom view is a real subview of the HUD and needs
    // no piece here.
    if (hud.mode == ProgressHUDMode::Indeterminate) {
        auto spinner = std::make_shared<UIActivityIndicatorView>(parts.indicator);
        spinner->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::WhiteLarge);
        spinner->startAnimating();
        pieces.push_back(chromePiece(std::move(spinner)));
    }
    // Goes in before the label so that it lies behind the text, and is left out when there is no
    // text to back.
    if (hud.labelBackgroundColor && !hud.labelText.empty()) {
        pieces.push_back(chromeBox(parts.label, *hud.labelBackgroundColor, hud.labelCornerRadius));
    }
    pieces.push_back(chromeLabel(hud.labelText, ProgressHUD::labelFont(), UIColor::whiteColor(), parts.label));
    pieces.push_back(chromeLabel(hud.detailsLabelText, ProgressHUD::detailsLabelFont(), UIColor::whiteColor(),
                                 parts.details, NSTextAlignment::Center, 0));
    return pieces;
}

std::vector<Piece> pageDotPieces(const UIPageControl& dots) {
    std::vector<Piece> pieces;
    const std::vector<CGRect> frames = dots.dotFrames();
    for (std::size_t page = 0; page < frames.size(); ++page) {
        const bool current = static_cast<int>(page) == dots.currentPage();
        // The current page and the others each have their own image, so one kind may be a picture
        // while the other is a coloured dot.
        if (const auto& image = current ? dots.currentPageImage() : dots.pageImage()) {
            auto picture = std::make_shared<UIImageView>(frames[page]);
            picture->setImage(image);
            pieces.push_back(chromePiece(std::move(picture)));
            continue;
        }
        const UIColor color = current ? dots.currentPageIndicatorTintColor().value_or(UIColor::whiteColor())
                                      : dots.pageIndicatorTintColor().value_or(UIColor::colorWithWhite(1, 0.3));
        // A radius of half the width makes a square frame round.
        pieces.push_back(chromeBox(frames[page], color, frames[page].size.width / 2));
    }
    return pieces;
}

// The edit menu: a dark rounded bar of its items' titles, a thin line between two.
std::vector<Piece> editMenuPieces(const UIMenuController& menu) {
    // A menu without a frame is not drawn at all.
    const std::optional<CGRect> frame = menu.frame();
    if (!frame) {
        return {};
    }
    std::vector<Piece> pieces{chromeBox(*frame, UIColor::colorWithWhite(0.1, 0.92), 7)};
    const std::vector<CGRect> items = menu.itemFrames();
    for (std::size_t index = 0; index < items.size(); ++index) {
        // The first item has no line, since there is nothing to part it from. The others carry one
        // on their left side, 8 short of the item at top and bottom.
        if (index > 0) {
            pieces.push_back(chromeBox(CGRectMake(items[index].origin.x, items[index].origin.y + 8, kChromeHairlineWidth,
                                                  items[index].size.height - 16),
                                       UIColor::colorWithWhite(1, 0.35)));
        }
        // Frames and items are paired by index, so there must be at least as many items as frames.
        pieces.push_back(chromeLabel(menu.menuItems()[index].title, UIMenuController::font(), UIColor::whiteColor(),
                                     items[index]));
    }
    return pieces;
}

// A picker sliding up from the bottom over the dimmed screen: its bar (cancel, title, done),
// then its wheel with the chosen value in the middle between two lines and its neighbours
// fading above and below.
std::vector<Piece> pickerPieces(const AbstractActionSheetPicker& picker, CGRect screen) {
    using Picker = AbstractActionSheetPicker;
    std::vector<Piece> pieces{chromeBox(screen, kChromeDim)};
    // Bar and wheel together stand on the bottom edge of the screen.
    const double top = screen.size.height - Picker::kBarHeight - Picker::kWheelHeight;
    const CGRect bar = CGRectMake(0, top, screen.size.width, Picker::kBarHeight);
    pieces.push_back(chromeBox(bar, kChromeBar));
    pieces.push_back(chromeBox(CGRectMake(0, CGRectGetMaxY(bar), screen.size.width, kChromeHairlineWidth), kChromeHairline));
    // The buttons are placed as on a bar at the top, then moved down onto this one.
    const std::size_t firstButton = pieces.size();
    double left = kBarEdge;
    if (const auto& cancel = picker.cancelButton()) {
        left += addBarButton(pieces, *cancel, kChromeBlue, left, false, Picker::kBarHeight) + kBarItemGap;
    }
    double right = screen.size.width - kBarEdge;
    if (const auto& done = picker.doneButton()) {
        right -= addBarButton(pieces, *done, kChromeBlue, right, true, Picker::kBarHeight) + kBarItemGap;
    }
    // Only the buttons move; the dimmed screen, the bar and its line came before `firstButton` and
    // already have their final places.
    for (std::size_t index = firstButton; index < pieces.size(); ++index) {
        pieces[index].frame.origin.y += top;
    }
    // The fuller side sets the room on both, so the title stays centred. On a screen 320 wide,
    // `left` 70 and `right` 262 take 70 and 58, which leaves 320 - 140 = 180 for it.
    const double side = std::max(left, screen.size.width - right);
    pieces.push_back(chromeLabel(picker.title().value_or(""), UIFont::boldSystemFontOfSize(15), UIColor::blackColor(),
                                 CGRectMake(side, top, std::max(0.0, screen.size.width - 2 * side), Picker::kBarHeight)));
    const CGRect wheel = CGRectMake(0, CGRectGetMaxY(bar), screen.size.width, Picker::kWheelHeight);
    pieces.push_back(chromeBox(wheel, UIColor::whiteColor()));
    // The top of the chosen row, not the centre line of the wheel; the other rows are counted from
    // here.
    const double middle = CGRectGetMidY(wheel) - Picker::kWheelRowHeight / 2;
    for (int offset = -2; offset <= 2; ++offset) {
        const CGRect row = CGRectMake(0, middle + offset * Picker::kWheelRowHeight, screen.size.width,
                                      Picker::kWheelRowHeight);
        const bool chosen = offset == 0;
        pieces.push_back(chromeLabel(picker.valueText(offset),
                                     UIFont::systemFontOfSize(chosen ? 21 : 20 - 2 * std::abs(offset)),
                                     chosen ? UIColor::blackColor() : kChromeGrey, row));
    }
    // One line at the top and one at the bottom of the chosen row, added after the white wheel so
    // that it does not cover them.
    for (const double y : {middle, middle + Picker::kWheelRowHeight}) {
        pieces.push_back(chromeBox(CGRectMake(0, y, screen.size.width, kChromeHairlineWidth), kChromeHairline));
    }
    return pieces;
}

// The keyboard type of the text input that has the focus.
UIKeyboardType focusedKeyboardType() {
    // With nothing focused both casts give null, and the default type is the answer.
    const UIView* focused = UIView::currentFirstResponder();
    if (const auto* field = dynamic_cast<const UITextField*>(focused)) {
        return field->keyboardType();
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(focused)) {
        return textView->keyboardType();
    }
    return UIKeyboardType::Default;
}

// The keys of a pad of digits, four rows of three, for the keyboard types that are one; none
// for a keyboard of letters.
std::vector<std::vector<std::string>> padKeys(UIKeyboardType type) {
    // Stays empty for the number pad, which tells the drawing code to leave that key out.
    std::string corner;
    switch (type) {
        case UIKeyboardType::NumberPad: break;
        case UIKeyboardType::PhonePad: corner = "+*#"; break;
        case UIKeyboardType::DecimalPad: corner = "."; break;
        default: return {};
    }
    return {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {corner, "0", "\u232B"}};
}

// The keyboard while it is up, as the focused input asks for it: a pad of digits filling it, or
// the candidate bar of a Chinese input mode over rows of letters.
std::vector<Piece> keyboardPieces(CGRect screen) {
    const UIKeyboard& keyboard = UIKeyboard::current();
    if (!keyboard.isVisible()) {
        return {};
    }
    const CGRect frame = keyboard.frame();
    std::vector<Piece> pieces{chromeBox(frame, UIColor::fromRGB(209, 212, 217))};
    constexpr double kKeyGap = 6;
    const auto key = [&](CGRect rect, const std::string& text) {
        pieces.push_back(chromeBox(rect, UIColor::whiteColor(), 5));
        // The size counts bytes: a single letter or digit is drawn at 20, while longer titles and
        // the delete sign, three bytes in UTF-8, are drawn at 15.
        pieces.push_back(chromeLabel(text, UIFont::systemFontOfSize(text.size() == 1 ? 20 : 15), UIColor::blackColor(),
                                     rect));
    };
    if (const auto pad = padKeys(focusedKeyboardType()); !pad.empty()) {
        // Three keys and four gaps fill the width: a frame 324 wide gives keys of 100 at 6, 112
        // and 218, with 6 left at the right.
        const double keyWidth = (frame.size.width - 4 * kKeyGap) / 3;
        // The distance from one row to the next, gap included. A height of 222 gives 216 / 4 = 54,
        // so the keys are 48 high and the last row ends 6 above the bottom.
        const double pitch = (frame.size.height - kKeyGap) / static_cast<double>(pad.size());
        for (std::size_t row = 0; row < pad.size(); ++row) {
            for (std::size_t column = 0; column < pad[row].size(); ++column) {
                if (pad[row][column].empty()) {
                    continue;  // the number pad's blank corner
                }
                key(CGRectMake(frame.origin.x + kKeyGap + static_cast<double>(column) * (keyWidth + kKeyGap),
                               frame.origin.y + kKeyGap + static_cast<double>(row) * pitch, keyWidth, pitch - kKeyGap),
                    pad[row][column]);
            }
        }
        return pieces;
    }
    const double plain = UIKeyboard::heightForScreenWidth(screen.size.width, false);
    // What the frame has beyond the plain keyboard's height becomes the bar at its top: 252
    // against 216 leaves 36. When there is no surplus, no bar is drawn.
    const double candidates = std::max(0.0, frame.size.height - plain);
    if (candidates > 0) {
        pieces.push_back(chromeBox(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, candidates),
                                   UIColor::fromRGB(240, 241, 243)));
    }
    static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Four rows: three of letters and the bottom one with the space key.
    const double pitch = plain / 4;
    // Sized for the longest row, ten keys with eleven gaps: a width of 326 gives (326 - 66) / 10 =
    // 26.
    const double keyWidth = (frame.size.width - 11 * kKeyGap) / 10;
    double y = frame.origin.y + candidates + kKeyGap * 1.5;
    for (const char* row : kRows) {
        const std::string keys = row;
        // The last key has no gap after it, hence the subtraction. Nine keys of 26 take 9 * 32 - 6
        // = 282, so in a width of 326 that row starts at 22.
        const double width = static_cast<double>(keys.size()) * (keyWidth + kKeyGap) - kKeyGap;
        double x = frame.origin.x + (frame.size.width - width) / 2;
        for (const char letter : keys) {
            key(CGRectMake(x, y, keyWidth, pitch - 2 * kKeyGap), std::string(1, letter));
            x += keyWidth + kKeyGap;
        }
        // After the third row `y` stands at the bottom row, where the keys below the loop go.
        y += pitch;
    }
    // As wide as two letter keys and the gap between them. With keys of 26 that is 58, and in a
    // width of 326 the space key gets 326 - 116 - 24 = 186.
    const double side = 2 * keyWidth + kKeyGap;
    key(CGRectMake(frame.origin.x + kKeyGap, y, side, pitch - 2 * kKeyGap), "123");
    key(CGRectMake(frame.origin.x + 2 * kKeyGap + side, y, frame.size.width - 2 * side - 4 * kKeyGap,
                   pitch - 2 * kKeyGap),
        "space");
    key(CGRectMake(frame.origin.x + frame.size.width - kKeyGap - side, y, side, pitch - 2 * kKeyGap), "return");
    return pieces;
}

// The time in the middle and the battery at the right, dark or light by the bar's style.
std::vector<Piece> statusBarPieces(double width) {
    const UIColor ink = UIApplication::sharedApplication().statusBarStyle() == UIStatusBarStyle::LightContent
                            ? UIColor::whiteColor()
                            : UIColor::blackColor();
    const NSDateComponents now = NSCalendar::components(AppContext::current().clock().now());
    char time[8];
    // The remainders keep both numbers to two digits, so five characters and the closing zero fit
    // the buffer.
    std::snprintf(time, sizeof time, "%02d:%02d", now.hour % 24, now.minute % 60);
    std::vector<Piece> pieces{
        chromeLabel(time, UIFont::boldSystemFontOfSize(12), ink, CGRectMake(0, 0, width, ScreenChrome::kStatusBarHeight))};
    // The battery is three pieces: this outline, a filling 2 inside it and the tip at its right.
    // At a width of 320 they span 288 to 312, 290 to 306 and 312 to 313.5. The filling has a fixed
    // width and does not follow a charge level.
    auto battery = std::make_shared<UIView>(CGRectMake(width - 32, 5, 24, 10));
    battery->layer().borderWidth = 1;
    battery->layer().borderColor = ink;
    battery->layer().cornerRadius = 2;
    pieces.push_back(chromePiece(std::move(battery)));
    pieces.push_back(chromeBox(CGRectMake(width - 30, 7, 16, 6), ink, 1));
    pieces.push_back(chromeBox(CGRectMake(width - 8, 8, 1.5, 4), ink));
    return pieces;
}

// The index titles down the table's right edge, over its rows.
std::vector<Piece> sectionIndexPieces(const UITableView& table) {
    const std::vector<std::string> titles = table.sectionIndexTitles();
    const std::vector<CGRect> frames = table.sectionIndexTitleFrames();
    std::vector<Piece> pieces;
    // Also guards the strip below, which reads the first frame.
    if (frames.empty()) {
        return pieces;
    }
    if (table.sectionIndexBackgroundColor) {
        // The strip takes its left side and width from the first title and runs the full height of
        // the table.
        const CGRect strip = CGRectMake(frames.front().origin.x, 0, frames.front().size.width, table.bounds().size.height);
        pieces.push_back(chromeBox(strip, *table.sectionIndexBackgroundColor));
    }
    const UIColor ink = table.sectionIndexColor.value_or(UIColor::fromRGB(0, 122, 255));
    // Ends with the shorter of the two lists, so a title without a frame is left out.
    for (std::size_t index = 0; index < titles.size() && index < frames.size(); ++index) {
        pieces.push_back(chromeLabel(titles[index], UIFont::boldSystemFontOfSize(11), ink, frames[index]));
    }
    return pieces;
}

}  // namespace

std::vector<Piece> ScreenChrome::piecesOverSubviewsOf(const UIView& view) {
    // Separate from piecesOf because the index has to lie above the cells, which are the table's
    // subviews. Other views have nothing to add here.
    if (const auto* table = dynamic_cast<const UITableView*>(&view)) {
        return sectionIndexPieces(*table);
    }
    return {};
}

std::vector<Piece> ScreenChrome::piecesOf(const UIView& view) {
    // These three kinds of view have parts they do not hold as subviews; for the rest the empty
    // list means there is nothing extra to draw.
    if (const auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
        return navigationBarPieces(*bar);
    }
    if (const auto* hud = dynamic_cast<const ProgressHUD*>(&view)) {
        return progressHUDPieces(*hud);
    }
    if (const auto* dots = dynamic_cast<const UIPageControl*>(&view)) {
        return pageDotPieces(*dots);
    }
    return {};
}

std::vector<Piece> ScreenChrome::overlaysOf(const UIWindow& window) {
    const CGRect screen{{}, window.bounds().size};
    std::vector<Piece> pieces;
    // Moves the pieces over, so the view pointers are handed on and not copied.
    const auto add = [&pieces](std::vector<Piece> more) {
        pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    // The order of the calls is the stacking order. The keyboard comes first, so the dimming of a
    // sheet, picker or alert covers it as well.
    add(keyboardPieces(screen));
    add(editMenuPieces(UIMenuController::sharedMenuController()));
    std::vector<const UIActionSheet*> sheets;
    collectShownSheets(window, sheets);
    for (const UIActionSheet* sheet : sheets) {
        add(actionSheetPieces(*sheet, screen));
    }
    for (const auto& picker : AbstractActionSheetPicker::visiblePickers()) {
        add(pickerPieces(*picker, screen));
    }
    // Only the last alert in the list is drawn, so several of them neither overlap nor dim the
    // screen more than once.
    if (const auto alerts = UIAlertView::visibleAlerts(); !alerts.empty()) {
        add(alertPieces(*alerts.back(), screen));
    }
    // Added last so that the time and battery stay at full strength above the dimmed layers.
    add(statusBarPieces(screen.size.width));
    return pieces;
}

}  // namespace quelto
