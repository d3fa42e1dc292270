#include "ui/OutlineLister.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <utility>

#include "foundation/NSStringFromClass.h"
#include "foundation/UTF16.h"
#include "ui/AbstractActionSheetPicker.h"
#include "ui/ActionSheet.h"
#include "ui/AttributedLabel.h"
#include "ui/NSAttributedString.h"
#include "ui/NSTextAttachment.h"
#include "ui/OutlineNamer.h"
#include "ui/OutlineTapper.h"
#include "ui/ProgressHUD.h"
#include "ui/ToastView.h"
#include "ui/UIActionSheet.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIAlertView.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIMenuController.h"
#include "ui/UINavigationController.h"
#include "ui/UIPageControl.h"
#include "ui/UISwitch.h"
#include "ui/UITableViewCell.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"
#include "ui/ViewReach.h"

namespace quelto {

namespace {

using Item = ScreenOutline::Item;

// The view that takes the tap on a named picture laid over the screen (a first-time guide,
// which a finger taps away), when `view` is one: the picture or its parent, whichever has the
// tap recogniser and covers the screen without controls of its own; none for other pictures.
const UIView* screenPictureTaker(const UIImageView& view) {
    const auto& picture = view.image();
    if (!picture || picture->name().empty()) {
        return nullptr;
    }
    for (const UIView* taker : {static_cast<const UIView*>(&view), static_cast<const UIView*>(view.superview())}) {
        if (taker && ViewReach::takesTaps(*taker) && !ViewReach::holdsControls(*taker) &&
            ViewReach::coversTheScreen(*taker)) {
            return taker;
        }
    }
    return nullptr;
}

// The screen the outline is named after: a screen presented over another only to ask for an
// answer (a popup) leaves the name to the one under it.
UIViewController& namingScreen(UIViewController& top) {
    UIViewController* screen = &top;
    while (!screen->coversPresenter() && screen->isViewLoaded() && screen->view()->accessibilityViewIsModal() &&
           screen->presentingViewController()) {
        // The outermost container presents: the screen it shows under the popup.
        screen = screen->presentingViewController();
        for (auto* stack = dynamic_cast<UINavigationController*>(screen); stack && stack->topViewController();
             stack = dynamic_cast<UINavigationController*>(screen)) {
            screen = stack->topViewController();
        }
    }
    return *screen;
}

std::optional<CGPoint> middleIfReachable(const CGRect& rect) {
    return CGRectGetWidth(rect) > 0 ? std::optional(ViewReach::middleOf(rect)) : std::nullopt;
}

}  // namespace

void OutlineLister::list(UIWindow& window) {
    window.layoutIfNeeded();
    UIViewController* top = ScreenOutline::topScreen(window);
    UIViewController* named = top ? &namingScreen(*top) : nullptr;
    if (top) {
        topView_ = named->isViewLoaded() ? named->view() : nullptr;
        outline_.screen_ = top->weak_from_this();
        listBarButtons(*top);
    }
    outline_.window_ = window.weak_from_this();
    if (!window.isHidden()) {
        listView(window, 1, false);
        dropCovered();
        drawing_ = {};
    }
    if (named) {
        outline_.title_ = titleOf(*named);
        if (headingView_) {
            outline_.heading_ = headingView_->weak_from_this();
        }
    }
    listMenu();
    listPickers();
    listAlerts();
}

// A screen goes by the heading it shows, else by the title it was given; one with neither by
// its class.
std::string OutlineLister::titleOf(const UIViewController& top) const {
    if (!heading_.empty()) {
        return heading_;
    }
    return top.title().empty() ? "(" + NSStringFromClass(typeid(top)) + ")" : top.title();
}

// The first heading the top screen shows names it (not one of a screen it lies over).
void OutlineLister::noteHeading(const UIView& view, const std::string& text) {
    if (!heading_.empty() || text.empty() || !(view.accessibilityTraits() & UIAccessibilityTraitHeader) ||
        !modalText_.empty()) {
        return;
    }
    for (const UIView* at = &view; at; at = at->superview()) {
        if (at == topView_) {
            heading_ = text;
            headingView_ = &view;
            return;
        }
    }
}

void OutlineLister::add(Item item) {
    outline_.items_.push_back(std::move(item));
    outline_.painted_.push_back(drawing_);
}

bool OutlineLister::addTouched(Item item, const UIView& view, const CGRect& rect, int depth, const UIView* taker) {
    item.depth = depth;
    item.tap = OutlineTapper::tapAt(rect);
    item.point = ViewReach::middleOf(rect);
    item.rect = rect;
    item.view = (taker ? taker : &view)->weak_from_this();
    add(std::move(item));
    return false;
}

// What an opaque view drawn later lies over wholly does not show: a search's results over the
// list they were found in. It is kept aside with what hides it, to say so when named.
void OutlineLister::dropCovered() {
    std::vector<std::optional<std::vector<std::size_t>>> opaquePaths(opaque_.size());
    std::vector<Item> shown;
    std::vector<Drawn> shownPainted;
    std::size_t sheetItem = outline_.firstSheetItem_;
    std::size_t alertItem = outline_.firstAlertItem_;
    for (std::size_t index = 0; index < outline_.items_.size(); ++index) {
        const Drawn& drawn = outline_.painted_[index];
        std::optional<std::vector<std::size_t>> path;
        const UIView* cover = nullptr;
        for (std::size_t at = 0; drawn.view && !cover && at < opaque_.size(); ++at) {
            const Drawn& over = opaque_[at];
            // Half a point of leeway for the sums that place the two.
            const CGRect around = CGRectMake(over.rect.origin.x - 0.5, over.rect.origin.y - 0.5,
                                             over.rect.size.width + 1, over.rect.size.height + 1);
            if (over.view == drawn.view || !CGRectContainsRect(around, drawn.rect)) {
                continue;
            }
            if (!path) {
                path = ViewReach::drawingPath(*drawn.view);
            }
            if (!opaquePaths[at]) {
                opaquePaths[at] = ViewReach::drawingPath(*over.view);
            }
            const std::vector<std::size_t>& overPath = *opaquePaths[at];
            // Drawn later, and not a part of the item itself (a row's own background).
            const bool inside =
                overPath.size() > path->size() && std::equal(path->begin(), path->end(), overPath.begin());
            cover = !inside && *path < overPath ? over.view : nullptr;
        }
        if (cover) {
            sheetItem -= index < outline_.firstSheetItem_ ? 1 : 0;
            alertItem -= index < outline_.firstAlertItem_ ? 1 : 0;
            outline_.hidden_.push_back({std::move(outline_.items_[index]), cover->weak_from_this()});
            continue;
        }
        shown.push_back(std::move(outline_.items_[index]));
        shownPainted.push_back(drawn);
    }
    outline_.firstSheetItem_ = sheetItem;
    outline_.firstAlertItem_ = alertItem;
    outline_.items_ = std::move(shown);
    outline_.painted_ = std::move(shownPainted);
}

void OutlineLister::listBarButtons(UIViewController& top) {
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
            const std::string text = OutlineNamer::barButtonText(*item);
            add({.kind = "button", .text = text, .detail = "bar", .names = {text},
                 .tap = OutlineTapper::pressBarButton(item)});
        }
    }
}

void OutlineLister::listView(UIView& view, int depth, bool inRow) {
    if (!ViewReach::isShown(view)) {
        return;
    }
    const CGRect rect = ViewReach::reachableRect(view);
    drawing_ = {};
    if (dynamic_cast<const UIActionSheet*>(&view)) {
        listSheet(view, depth);
        return;
    }
    if (CGRectGetWidth(rect) <= 0) {
        return;
    }
    if (ViewReach::isOpaque(view)) {
        opaque_.push_back({&view, rect});
    }
    drawing_ = {&view, rect};
    const auto* sheet = dynamic_cast<const ActionSheet*>(&view);
    if (sheet) {
        // The sheet takes every touch while it shows.
        outline_.sheetShown_ = true;
        outline_.firstSheetItem_ = outline_.items_.size();
    }
    if (view.accessibilityViewIsModal() && !view.accessibilityLabel().empty()) {
        listModal(view);
        return;
    }
    if (sheet) {
        listAppSheet(*sheet, depth);
        return;
    }
    const std::size_t itemsBefore = outline_.items_.size();
    if (!listItem(view, rect, depth, inRow)) {
        return;
    }
    if (actsAsRow(view)) {
        inRow = true;
        // What a row listed as an item holds goes under it; a row that is no item (a row of
        // buttons) lists its controls in its stead.
        depth += outline_.items_.size() > itemsBefore ? 1 : 0;
    }
    for (const auto& subview : ViewReach::subviewsAsShown(view)) {
        listView(*subview, depth, inRow);
    }
}

// A view that asks for an answer first (a confirmation, a popup) is an alert, by its label, with
// what it shows under it; its text that says the same as the label is not listed again.
void OutlineLister::listModal(UIView& view) {
    outline_.firstAlertItem_ = outline_.items_.size();
    outline_.alertShown_ = true;
    add({.kind = "alert", .text = view.accessibilityLabel(), .depth = 0});
    const std::string outer = std::exchange(modalText_, view.accessibilityLabel());
    for (const auto& subview : ViewReach::subviewsAsShown(view)) {
        listView(*subview, 1, false);
    }
    modalText_ = outer;
}

void OutlineLister::listSheet(UIView& view, int depth) {
    auto& sheet = static_cast<UIActionSheet&>(view);
    const std::string title = sheet.title().value_or("");
    add({.kind = "sheet", .text = title.empty() ? sheet.accessibilityLabel() : title, .depth = depth});
    for (std::size_t index = 0; index < sheet.numberOfButtons(); ++index) {
        const std::string title = sheet.buttonTitleAtIndex(index);
        add({.kind = "button", .text = title, .names = {title}, .depth = depth + 1,
             .tap = [weak = std::weak_ptr<UIView>(sheet.shared_from_this()), index] {
                 const auto held = std::static_pointer_cast<UIActionSheet>(weak.lock());
                 return held && held->tapButtonAtIndex(index);
             }});
    }
}

// The app's own sheet, as the system's: by what it tells the screen reader, else its first
// title, with what it shows under it (that title not again).
void OutlineLister::listAppSheet(const ActionSheet& sheet, int depth) {
    std::string name = sheet.accessibilityLabel();
    if (name.empty() && !sheet.sections().empty() && sheet.sections().front()->titleLabel()) {
        name = OutlineNamer::labelText(*sheet.sections().front()->titleLabel());
    }
    add({.kind = "sheet", .text = name, .depth = depth});
    const std::string outer = std::exchange(modalText_, name);
    for (const auto& subview : ViewReach::subviewsAsShown(sheet)) {
        listView(*subview, depth + 1, false);
    }
    modalText_ = outer;
}

// A toast, a spinner, page dots, what shows as a label, a control, a picture that takes a tap or
// a row; false for what ends the walk here (every item but a row, and what shows text as a
// label).
bool OutlineLister::listItem(UIView& view, const CGRect& rect, int depth, bool inRow) {
    if (const auto* toast = dynamic_cast<const ToastView*>(&view)) {
        add({.kind = "toast", .text = OutlineNamer::joined({toast->title().value_or(""), toast->message()}),
             .depth = depth});
        return false;
    }
    if (const auto* hud = dynamic_cast<const ProgressHUD*>(&view)) {
        // A spinner, or a picture that turns in its stead, asks the person to wait; a panel of
        // text alone is a toast.
        const auto* turning = dynamic_cast<const UIImageView*>(hud->customView().get());
        const bool waiting = hud->mode == ProgressHUDMode::Indeterminate ||
                             (hud->mode == ProgressHUDMode::CustomView && turning && turning->isAnimating());
        // Without a text it goes by what it tells the screen reader, or what its picture does.
        const std::string text = OutlineNamer::joined({hud->labelText, hud->detailsLabelText});
        const std::string told = hud->accessibilityLabel().empty() && hud->customView()
                                     ? hud->customView()->accessibilityLabel()
                                     : hud->accessibilityLabel();
        add({.kind = waiting ? "waiting" : "toast", .text = text.empty() ? told : text, .depth = depth});
        return false;
    }
    if (const auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
        // A spinner of its own (by a message being sent) asks the person to wait too.
        if (spinner->isAnimating()) {
            add({.kind = "waiting", .text = spinner->accessibilityLabel(), .depth = depth});
        }
        return false;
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
    const auto* picture = dynamic_cast<const UIImageView*>(&view);
    if (const UIView* taker = picture ? screenPictureTaker(*picture) : nullptr) {
        // By what it tells the screen reader it is, else by its picture's name.
        const std::string name =
            picture->accessibilityLabel().empty() ? picture->image()->name() : picture->accessibilityLabel();
        return addTouched({.kind = "picture", .text = name, .names = {name}}, view, rect, depth, taker);
    }
    if (OutlineNamer::shownAsLabel(view)) {
        return listShown(view, rect, depth, inRow);
    }
    if (dynamic_cast<const UIControl*>(&view) || dynamic_cast<const UITextView*>(&view)) {
        return listControl(view, rect, depth);
    }
    if (picture) {
        // What is laid on a picture shows (a picture vote's caption and tick).
        return true;
    }
    if (actsAsRow(view)) {
        return listRow(view, rect, depth);
    }
    return true;
}

bool OutlineLister::actsAsRow(const UIView& view) {
    // A list's row, or any other view that says it acts as a button (a line a tap opens
    // something from) and holds the texts it shows; a label or a control is an item itself.
    return dynamic_cast<const UITableViewCell*>(&view) ||
           ((view.accessibilityTraits() & UIAccessibilityTraitButton) && !dynamic_cast<const UILabel*>(&view) &&
            !dynamic_cast<const UIControl*>(&view));
}

// What shows text or a picture as a label does; a row lists these texts as its own. A label is
// touched where its text shows.
bool OutlineLister::listShown(UIView& view, const CGRect& rect, int depth, bool inRow) {
    const OutlineNamer::Shown shown = *OutlineNamer::shownAsLabel(view);
    noteHeading(view, shown.text);
    if (!inRow && !shown.text.empty() && shown.text != modalText_) {
        const bool label = std::string_view(shown.kind) == "label";
        const bool button = std::string_view(shown.kind) == "button";
        const auto* text = dynamic_cast<const UILabel*>(&view);
        // A text acting as a button says its state as a button does; a picture is its own state.
        addTouched({.kind = shown.kind, .text = shown.text, .detail = button ? OutlineNamer::buttonState(view) : "",
                    .names = {shown.text, text ? OutlineNamer::labelText(*text) : ""}},
                   view, label ? OutlineNamer::textRectOf(view) : rect, depth);
    }
    if (const auto* rich = dynamic_cast<const AttributedLabel*>(&view)) {
        listLinks(*rich, shown.text, inRow ? depth : depth + 1);
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view); label && label->attributedText()) {
        listPictures(*label->attributedText(), inRow || shown.text.empty() ? depth : depth + 1);
    }
    return false;
}

// A switch, a button or a text input, by the name it gives, else the one guessed for it.
bool OutlineLister::listControl(UIView& view, const CGRect& rect, int depth) {
    if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
        const std::string name = OutlineNamer::switchName(view);
        return addTouched({.kind = "switch", .text = name, .detail = toggle->isOn() ? "on" : "off", .names = {name}},
                          view, rect, depth);
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        const std::string title = OutlineNamer::buttonName(*button);
        const std::string picture = OutlineNamer::pictureName(*button);
        const std::string pictureDetail = picture.empty() ? "" : "picture " + ScreenOutline::quoted(picture);
        return addTouched({.kind = "button", .text = title,
                           .detail = OutlineNamer::joinedDetail(pictureDetail, OutlineNamer::buttonState(view)),
                           .names = {title, OutlineNamer::buttonText(*button), picture}},
                          view, rect, depth);
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        const std::string& text = field->text();
        const std::string hint = field->placeholder().empty() ? OutlineNamer::hintInside(view) : field->placeholder();
        return addTouched({.kind = "field", .text = field->isSecureTextEntry() ? OutlineNamer::dots(text) : text,
                           .detail = OutlineNamer::fieldDetail(hint, view, field->isFirstResponder()),
                           .names = {hint, OutlineNamer::fieldName(view, hint), field->isSecureTextEntry() ? "" : text}},
                          view, rect, depth);
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        const std::string hint = textView->placeholder().empty() ? OutlineNamer::hintInside(view) : textView->placeholder();
        return addTouched({.kind = "field", .text = textView->text(),
                           .detail = OutlineNamer::fieldDetail(hint, view, textView->isFirstResponder()),
                           .names = {hint, OutlineNamer::fieldName(view, hint), textView->text()}},
                          view, rect, depth);
    }
    return true;
}

// A row by the texts it shows, each a part tapped where it shows; its controls are listed
// under it. A row that shows no text and no tick is no item, as on the phone's screen reader:
// its controls stand for it (a row of buttons), and without any it only decorates (a spacer).
bool OutlineLister::listRow(UIView& view, const CGRect& rect, int depth) {
    // The accessory's mark is read last, where it stands, whatever a reused cell added after it.
    const auto* cell = dynamic_cast<const UITableViewCell*>(&view);
    const UIView* mark = cell ? cell->accessoryMark() : nullptr;
    Parts parts;
    collectRowParts(view, parts, mark);
    if (mark) {
        collectRowParts(*mark, parts);
    }
    if (parts.empty() && OutlineNamer::rowState(view).empty()) {
        return ViewReach::holdsControls(view);
    }
    std::vector<std::string> names;
    for (const auto& part : parts) {
        names.push_back(part.first);
    }
    const std::string text = OutlineNamer::joined(names);
    names.push_back(text);
    addTouched({.kind = "row", .text = text, .detail = OutlineNamer::rowState(view), .names = std::move(names),
                .parts = std::move(parts)},
               view, rect, depth);
    return true;
}

// The texts a row shows as labels and pictures do (shownAsLabel), each with where it shows
// (none when cut off); none of a control's, nor a red point's (the row's state says it is lit),
// nor a spinner's (listed as waiting under the row).
void OutlineLister::collectRowParts(const UIView& view, Parts& parts, const UIView* skipped) {
    const bool spinner = dynamic_cast<const UIActivityIndicatorView*>(&view) || dynamic_cast<const ProgressHUD*>(&view);
    if (&view == skipped || !ViewReach::isShown(view) || OutlineNamer::isLitPoint(view) || spinner) {
        return;
    }
    if (std::optional<OutlineNamer::Shown> shown = OutlineNamer::shownAsLabel(view)) {
        if (!shown->text.empty()) {
            parts.emplace_back(std::move(shown->text), middleIfReachable(OutlineNamer::textRectOf(view)));
        }
        return;
    }
    if (dynamic_cast<const UIControl*>(&view)) {
        return;
    }
    for (const auto& subview : view.subviews()) {
        collectRowParts(*subview, parts, skipped);
    }
}

// Links and phone numbers are tapped by their text, or a link by its address.
void OutlineLister::listLinks(const AttributedLabel& label, const std::string& text, int depth) {
    for (const NSTextCheckingResult& link : label.links()) {
        const std::string shown = UTF16::substring(text, link.range);
        add({.kind = "link", .text = shown, .names = {shown, link.URL}, .depth = depth,
             .tap = OutlineTapper::tapOnLink(label, link)});
    }
}

// A picture in the text that tells the screen reader what it shows (a web page's), once it came.
void OutlineLister::listPictures(const NSAttributedString& text, int depth) {
    for (const auto& [range, attributes] : text.runs()) {
        const NSTextAttachment* picture = attributes.attachment.get();
        if (picture && picture->image && !picture->accessibilityLabel.empty()) {
            add({.kind = "picture", .text = picture->accessibilityLabel, .depth = depth});
        }
    }
}

// The edit menu's items are pressed: the platform draws them itself.
void OutlineLister::listMenu() {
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
             .point = ViewReach::middleOf(frames[index]), .rect = frames[index]});
    }
}

// A picker takes every touch while it shows; its bar buttons are pressed.
void OutlineLister::listPickers() {
    for (const auto& picker : AbstractActionSheetPicker::visiblePickers()) {
        outline_.firstPickerItem_ = outline_.items_.size();
        outline_.pickerShown_ = true;
        const std::string title = picker->title().value_or("");
        add({.kind = "picker", .text = title.empty() ? picker->accessibilityLabel() : title,
             .detail = "value " + ScreenOutline::quoted(picker->valueText(0)), .depth = 0});
        for (const auto& button : {picker->cancelButton(), picker->doneButton()}) {
            if (button) {
                add({.kind = "button", .text = button->title(), .names = {button->title()}, .depth = 1,
                     .tap = OutlineTapper::pressBarButton(button)});
            }
        }
    }
}

void OutlineLister::listAlerts() {
    for (const auto& alert : UIAlertView::visibleAlerts()) {
        outline_.firstAlertItem_ = outline_.items_.size();
        outline_.alertShown_ = true;
        const std::string text = OutlineNamer::joined({alert->title(), alert->message()});
        add({.kind = "alert", .text = text.empty() ? alert->accessibilityLabel() : text, .depth = 0});
        // The alert's text fields, typed into once tapped.
        for (std::size_t index = 0; UITextField* field = alert->textFieldAtIndex(index); ++index) {
            const bool secure = field->isSecureTextEntry();
            add({.kind = "field", .text = secure ? OutlineNamer::dots(field->text()) : field->text(),
                 .detail = OutlineNamer::fieldDetail(field->placeholder(), field->isFirstResponder()),
                 .names = {field->placeholder(), secure ? "" : field->text()}, .depth = 1,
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

}  // namespace quelto
