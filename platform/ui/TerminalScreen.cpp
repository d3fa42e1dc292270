/*
 * Drives the window from typed lines and prints what it shows as text. A line joins a queue in
 * perform, runPending takes lines in turn, and run picks a method by the first word. Commands that
 * take time set waiting_, which stops the queue until a timer calls resumeAfterWaiting. As each
 * turn of the main loop ends, heard lines are printed, then the outline if it differs from shown_,
 * and then a wait's condition is tested. Lines may be heard on other threads, so heard_ has a
 * lock; the other state has none.
 */
#include "ui/TerminalScreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <utility>

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "services/ApplicationNotifications.h"
#include "services/BarcodeCapture.h"
#include "services/SocialShareService.h"
#include "services/SystemSoundPlayer.h"
#include "services/UILocalNotification.h"
#include "ui/AbstractActionSheetPicker.h"
#include "ui/ImageCodec.h"
#include "ui/ProgressHUD.h"
#include "ui/ScreenOutline.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIAlertView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"
#include "ui/ViewRenderer.h"

namespace quelto {

namespace {

// A number of the whole argument within [low, high]; none otherwise.
std::optional<double> numberIn(const std::string& text, double low, double high) {
    // Without this check empty text would pass the test on `end` below and count as 0, since
    // nothing is left over after reading nothing.
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "5s" leaves `end` short of the text's
    // end and is refused. It also reads "inf" and "nan", which isfinite turns away. Both limits
    // are themselves allowed.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    // For " a b " the first kept character is at 1 and the last at 3, so 3 characters are taken
    // and the blank inside stays.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string heardLineOf(SystemSound sound) {
    switch (sound) {
        case SystemSound::MessageReceived:
            return "[sound] message received";
        case SystemSound::MessageSent:
            return "[sound] message sent";
        case SystemSound::Vibrate:
            return "[vibration]";
    }
    // Reached only by a value that none of the cases above names.
    return "[sound]";
}

}  // namespace

TerminalScreen::TerminalScreen(UIWindow& window, std::ostream& out, std::function<void()> quit)
    : window_(window.shared_from_this()),
      out_(out),
      quit_(std::move(quit)),
      turnEnd_(AppContext::current().mainRunLoop().observeTurnEnd([this] {
          // The order matters: heard lines come out ahead of the screen they belong to, and
          // showIfChanged renews shown_ before a wait on a text reads it, so the wait can end in
          // the very turn that brings the text.
          printHeard();
          showIfChanged();
          stopWaitingIfReady();
      })),
      soundPlayed_(NotificationCenter::defaultCenter().addObserver(
          SystemSoundDidPlayNotification,
          [this](const Notification& note) {
              if (const auto* sound = note.objectAs<SystemSound>()) {
                  hear(heardLineOf(*sound));
              }
          })),
      notificationShown_(NotificationCenter::defaultCenter().addObserver(
          UIApplicationDidShowLocalNotificationNotification, [this](const Notification& note) {
              if (const auto* shown = note.objectAs<UILocalNotification>()) {
                  hear("[notification] " + ScreenOutline::quoted(shown->alertBody));
              }
          })),
      urlOpened_(NotificationCenter::defaultCenter().addObserver(UIApplicationDidOpenURLNotification,
                                                                 [this](const Notification& note) {
                                                                     if (const auto* url = note.objectAs<std::string>()) {
                                                                         hear("[open] " + *url);
                                                                     }
                                                                 })) {
    // Prints the first screen at once, as shown_ is still empty and there is nothing to compare
    // with.
    showIfChanged();
}

TerminalScreen::~TerminalScreen() = default;

// This list is kept by hand beside the branches in run, so a command added or renamed there needs
// its line changed here too.
const char* TerminalScreen::helpText() {
    return "Commands:\n"
           "  tap <text>      tap the button, switch, row, field, picture or label showing <text>\n"
           "                  (a field also by its placeholder, a switch by the label on its left)\n"
           "  tap at <x> <y>  tap the screen at that point (a picture); twice in a row: a double tap\n"
           "  double tap <text>, double tap at <x> <y>\n"
           "                  tap twice at once, as to zoom a picture\n"
           "  long press <text>\n"
           "                  hold a finger on it for a second, as for a message's menu\n"
           "  type <text>     type <text> into the field that has the focus\n"
           "  delete [n]      delete n characters before the cursor (default 1)\n"
           "  swipe <way> [<text>]\n"
           "                  swipe a finger left, right, up or down across the screen, or across\n"
           "                  what shows <text> (a row swiped left shows its delete button)\n"
           "  hold <text> <seconds>\n"
           "                  press what shows <text> and lift the finger after <seconds>\n"
           "  pick <value>    turn the picker's wheel to <value> (a date as 1990-05-12)\n"
           "  back            go back to the previous screen\n"
           "  wait <seconds>  let the app run for a while before the next command\n"
           "  wait for <text> let the app run until the screen shows <text> (two minutes at most)\n"
           "  wait while <text>\n"
           "                  let the app run while the screen shows <text>, as a waiting spinner\n"
           "                  (two minutes at most)\n"
           "                  (a tap on what a waiting spinner or a toast covers waits for it to go)\n"
           "  show            show the screen again\n"
           "  draw <file>     draw the screen to a PNG file\n"
           "  shares          list the latest shares handed to WeChat, QQ and Qzone\n"
           "  camera <file>   hold the picture in <file> up to the camera while the scanner shows\n"
           "  quit            quit the app\n"
           "  help            show this list\n";
}

// The end of the input acts as a typed "quit". It goes through the same queue, so commands read
// earlier, and the waits they start, are finished first.
void TerminalScreen::readCommandsFrom(int fd) {
    reader_ = std::make_unique<LineReader>(fd, AppContext::current().mainRunLoop().poster(),
                                           [this](std::optional<std::string> line) {
                                               if (line) {
                                                   perform(*line);
                                               } else {
                                                   perform("quit");
                                               }
                                           });
}

void TerminalScreen::perform(const std::string& line) {
    // While a wait runs the line only joins the queue; resumeAfterWaiting takes it up later, in
    // the order typed.
    pending_.push_back(line);
    runPending();
}

void TerminalScreen::runPending() {
    // A command that starts a wait sets waiting_ and so ends this loop after its own turn. The
    // lines left stay queued until the timer calls back in here.
    while (!waiting_ && !quitting_ && !pending_.empty()) {
        // The line is kept as typed because waitsForTheNoticeAt may put it back at the front of
        // the queue to be run again.
        runningLine_ = pending_.front();
        pending_.pop_front();
        const std::string line = trimmed(runningLine_);
        const auto space = line.find(' ');
        // For "tap  Log in" the command is "tap" and the argument "Log in". With no blank, substr
        // takes the whole line and the argument is empty.
        run(line.substr(0, space), space == std::string::npos ? "" : trimmed(line.substr(space + 1)));
        // Spent patience counts for one command only; the next one that meets a toast or spinner
        // waits anew.
        noticePatienceSpent_ = false;
    }
}

void TerminalScreen::run(const std::string& command, const std::string& argument) {
    if (command.empty()) {
        return;
    }
    // First words of the commands that may change the screen. They make showIfChanged print the
    // whole screen after them instead of only the changed lines, so a new command of this sort
    // belongs here.
    static const std::set<std::string, std::less<>> kActing = {"tap",  "type", "delete", "swipe", "back",
                                                               "hold", "pick", "double", "long", "camera"};
    // The flag is only ever raised here, never lowered, so a command such as "show" run later in
    // the same turn does not hide that an earlier one acted.
    commandActed_ = commandActed_ || kActing.contains(command);
    if (command == "tap") {
        // Only two numbers inside the window count as a point. "tap at noon", or a point off the
        // screen, falls through and is looked up as the name of an item.
        if (const std::optional<CGPoint> point = pointOf(argument)) {
            if (!waitsForTheNoticeAt(point)) {
                TouchScreen::current().tap(*point);
            }
        } else {
            tap(ScreenOutline::unquoted(argument));
        }
    } else if (command == "double" && (argument == "tap" || argument.starts_with("tap "))) {
        // Cuts the word "tap" and leaves what follows: "tap at 10 20" becomes "at 10 20", which
        // pointOf can read. A bare "tap" leaves an empty name, which itemNamed reports.
        doubleTap(trimmed(argument.substr(3)));
    } else if (command == "long" && (argument == "press" || argument.starts_with("press "))) {
        longPress(ScreenOutline::unquoted(trimmed(argument.substr(5))));
    } else if (command == "pick") {
        pick(ScreenOutline::unquoted(argument));
    } else if (command == "type") {
        type(ScreenOutline::unquoted(argument));
    } else if (command == "delete") {
        deleteBackward(argument);
    } else if (command == "swipe") {
        swipe(argument);
    } else if (command == "hold") {
        hold(argument);
    } else if (command == "back") {
        back();
    } else if (command == "wait" && (argument == "for" || argument.starts_with("for "))) {
        // "wait for" and "wait while" must be told apart before the plain "wait" below, which
        // would take "for ..." as a number of seconds and refuse it.
        waitOnText(ScreenOutline::unquoted(trimmed(argument.substr(3))), true);
    } else if (command == "wait" && (argument == "while" || argument.starts_with("while "))) {
        waitOnText(ScreenOutline::unquoted(trimmed(argument.substr(5))), false);
    } else if (command == "wait") {
        wait(argument);
    } else if (command == "show") {
        show();
    } else if (command == "draw") {
        draw(ScreenOutline::unquoted(argument));
    } else if (command == "shares") {
        listShares();
    } else if (command == "camera") {
        holdUpToCamera(ScreenOutline::unquoted(argument));
    } else if (command == "quit") {
        quit();
    } else if (command == "help") {
        out_ << helpText() << std::flush;
    } else {
        problem("unknown command " + ScreenOutline::quoted(command) + "; type help for the commands");
    }
}

std::shared_ptr<UIWindow> TerminalScreen::window() const {
    // The downcast holds because the constructor, which sets window_, takes a UIWindow. The result
    // is null once the window is gone, so callers check it.
    return std::static_pointer_cast<UIWindow>(window_.lock());
}

void TerminalScreen::tap(const std::string& name) {
    if (const std::optional<ScreenOutline::Item> item = itemNamed(name)) {
        item->tapNamed(name);
    }
}

// Finds the item in an outline made just now, not in shown_, which may be older. When it returns
// none, either the reason has been printed or the command has been queued again behind a notice,
// so callers simply return.
std::optional<ScreenOutline::Item> TerminalScreen::itemNamed(const std::string& name) {
    const auto window = this->window();
    if (name.empty() || !window) {
        problem("tap what? Name a text of the screen");
        return std::nullopt;
    }
    const ScreenOutline outline = ScreenOutline::of(*window);
    std::string why;
    const ScreenOutline::Item* item = outline.find(name, why);
    if (!item) {
        problem(why);
        return std::nullopt;
    }
    // Asked before the cover test, so that a passing toast or spinner delays the command instead
    // of failing it. Once patience is spent this returns false, and coverOver has the last word.
    if (waitsForTheNoticeAt(item->pointNamed(name))) {
        return std::nullopt;
    }
    // A finger would touch what lies over it.
    if (const std::string cover = outline.coverOver(*item); !cover.empty()) {
        problem(ScreenOutline::quoted(name) + " " + cover);
        return std::nullopt;
    }
    // The item is copied out, as `item` points into the local outline, which ends with this call.
    return *item;
}

std::optional<CGPoint> TerminalScreen::pointOf(const std::string& argument) const {
    const auto window = this->window();
    if (!window || !argument.starts_with("at ")) {
        return std::nullopt;
    }
    const std::string point = trimmed(argument.substr(3));
    const auto space = point.find(' ');
    if (space == std::string::npos) {
        return std::nullopt;
    }
    const CGSize size = window->bounds().size;
    // Both coordinates are in the window's own points, from 0 up to and including its width or
    // height.
    const std::optional<double> x = numberIn(point.substr(0, space), 0, size.width);
    const std::optional<double> y = numberIn(trimmed(point.substr(space + 1)), 0, size.height);
    if (!x || !y) {
        return std::nullopt;
    }
    return CGPointMake(*x, *y);
}

void TerminalScreen::doubleTap(const std::string& argument) {
    std::optional<CGPoint> point = pointOf(argument);
    // A bare point has no item to check for covers: the taps go to whatever lies there, and only a
    // toast or spinner makes them wait.
    if (point && waitsForTheNoticeAt(point)) {
        return;
    }
    if (!point) {
        const std::string name = ScreenOutline::unquoted(argument);
        const std::optional<ScreenOutline::Item> item = itemNamed(name);
        if (!item) {
            return;
        }
        point = item->pointNamed(name);
        // Items the platform draws itself, such as an alert's buttons, have no point on the touch
        // screen and are pressed by other means, so they cannot take two touches.
        if (!point) {
            problem(ScreenOutline::quoted(name) + " cannot be double-tapped; tap it instead");
            return;
        }
    }
    // Both taps at once, well within the time a second tap has.
    TouchScreen::current().tap(*point);
    TouchScreen::current().tap(*point);
}

void TerminalScreen::longPress(const std::string& name) {
    // The same path as "hold", only with a fixed time.
    pressFor(name, std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kLongPressSeconds)));
}

void TerminalScreen::type(const std::string& text) {
    // Typing goes to the view that has the focus, wherever it is, and not to an item of the
    // outline. With no focus both casts give null and the last branch reports it.
    UIView* focused = UIView::currentFirstResponder();
    bool typed = false;
    if (auto* field = dynamic_cast<UITextField*>(focused)) {
        typed = field->insertText(text);
    } else if (auto* textView = dynamic_cast<UITextView*>(focused)) {
        typed = textView->insertText(text);
    } else {
        problem("no field has the focus; tap one first");
        return;
    }
    if (!typed) {
        problem("the field refused " + ScreenOutline::quoted(text));
    }
}

void TerminalScreen::deleteBackward(const std::string& count) {
    const std::optional<double> times = count.empty() ? 1.0 : numberIn(count, 1, kMaxDeletes);
    // numberIn also reads fractions, so "2.5" gets through the range check and is refused here.
    if (!times || *times != std::floor(*times)) {
        problem("delete takes a count from 1 to " + std::to_string(kMaxDeletes));
        return;
    }
    UIView* focused = UIView::currentFirstResponder();
    auto* field = dynamic_cast<UITextField*>(focused);
    auto* textView = dynamic_cast<UITextView*>(focused);
    if (!field && !textView) {
        problem("no field has the focus; tap one first");
        return;
    }
    for (int i = 0; i < static_cast<int>(*times); ++i) {
        // The first delete that reports false ends the loop without a message, so a count larger
        // than the text is not an error.
        if (field ? !field->deleteBackward() : !textView->deleteBackward()) {
            break;
        }
    }
}

void TerminalScreen::swipe(const std::string& argument) {
    const auto window = this->window();
    if (!window) {
        return;
    }
    const auto space = argument.find(' ');
    const std::string way = argument.substr(0, space);
    // The name is optional and may hold blanks: "left Li Lei" gives the way "left" and the name
    // "Li Lei". An empty name means the whole screen.
    const std::string name = space == std::string::npos ? "" : ScreenOutline::unquoted(trimmed(argument.substr(space + 1)));
    if (way != "left" && way != "right" && way != "up" && way != "down") {
        problem("swipe left, right, up or down, across the screen or across what shows a text");
        return;
    }
    // Across most of the screen, as a thumb turns a page (past half of it) or scrolls a list;
    // across most of an item named.
    CGRect across = window->bounds();
    if (!name.empty()) {
        const std::optional<ScreenOutline::Item> item = itemNamed(name);
        if (!item) {
            return;
        }
        // Items drawn by the platform have no rect, so there is no path for the finger to follow.
        if (!item->rect) {
            problem(ScreenOutline::quoted(name) + " cannot be swiped");
            return;
        }
        across = *item->rect;
    }
    const bool sideways = way == "left" || way == "right";
    // On a screen 400 wide and 800 high the finger moves between 80 and 320 across, or between 200
    // and 600 down. On a named item 300 wide it runs from 30 to 270 inside it, leaving a tenth
    // free at each side.
    const double left = CGRectGetMinX(across) + across.size.width * (name.empty() ? 0.2 : 0.1);
    const double right = CGRectGetMaxX(across) - across.size.width * (name.empty() ? 0.2 : 0.1);
    const double top = CGRectGetMinY(across) + across.size.height * (name.empty() ? 0.25 : 0.1);
    const double bottom = CGRectGetMaxY(across) - across.size.height * (name.empty() ? 0.25 : 0.1);
    const double midX = CGRectGetMidX(across), midY = CGRectGetMidY(across);
    const bool forwards = way == "right" || way == "down";
    // The way names where the finger goes: "left" starts at the right end and "up" starts at the
    // bottom.
    const CGPoint from = sideways ? CGPointMake(forwards ? left : right, midY) : CGPointMake(midX, forwards ? top : bottom);
    const CGPoint to = sideways ? CGPointMake(forwards ? right : left, midY) : CGPointMake(midX, forwards ? bottom : top);
    TouchScreen::current().drag(from, to);
    // What the swipe revealed shows now, even when the next command, run in the same turn, takes
    // it away again (a row's delete button, tapped).
    showIfChanged();
}

void TerminalScreen::swipeInFromTheLeftEdge(UIWindow& window, const UIViewController& top) {
    // Screens that draw their own bar go back as a finger does, from the screen's left edge.
    const CGRect bounds = window.bounds();
    const double midY = CGRectGetMidY(bounds);
    // Counted before the drag, so that an alert the drag brings up can be told from one that was
    // already there.
    const std::size_t alerts = UIAlertView::visibleAlerts().size();
    // Starts one point in from the left edge, at half height, and ends at four fifths of the
    // width: from 1 to 256 on a screen 320 wide.
    TouchScreen::current().drag(CGPointMake(1, midY), CGPointMake(bounds.size.width * 0.8, midY));
    // A screen may ask first (keep a draft?) rather than go at once.
    if (ScreenOutline::topScreen(window) == &top && UIAlertView::visibleAlerts().size() == alerts) {
        problem("this screen has no way back");
    }
}

namespace {

// Whether `screen`'s view goes back with a swipe in from the left edge of the screen.
bool goesBackFromTheLeftEdge(UIViewController& screen) {
    // Asking a screen for its view could load it, so one that is not loaded yet counts as having
    // no such gesture.
    const UIView* view = screen.isViewLoaded() ? screen.view() : nullptr;
    return view && std::any_of(view->gestureRecognizers().begin(), view->gestureRecognizers().end(),
                               [](const auto& recognizer) {
                                   const auto* edge = dynamic_cast<const UIScreenEdgePanGestureRecognizer*>(recognizer.get());
                                   // The edges are bit flags, so a recognizer that watches several
                                   // edges counts as long as the left one is among them.
                                   return edge && edge->isEnabled() && (edge->edges & UIRectEdgeLeft);
                               });
}

// The titles of the bar buttons of `screen`, as the outline would list them.
std::string hiddenBarButtons(UIViewController& screen) {
    std::string titles;
    for (const auto* side : {&screen.navigationItem().leftBarButtonItems, &screen.navigationItem().rightBarButtonItems}) {
        for (const auto& item : *side) {
            // Bar items without a title, such as those with only a picture, are left out, as the
            // message has no text to name them by.
            if (item && !item->title().empty()) {
                titles += (titles.empty() ? "" : ", ") + ScreenOutline::quoted(item->title());
            }
        }
    }
    return titles;
}

}  // namespace

void TerminalScreen::back() {
    const auto window = this->window();
    UIViewController* top = window ? ScreenOutline::topScreen(*window) : nullptr;
    if (!top) {
        problem("this screen has no way back");
        return;
    }
    UINavigationController* stack = top->navigationController();
    const bool barShown = stack && !stack->isNavigationBarHidden();
    // The ways back are tried in a fixed order: the screen's own left bar button, then the
    // navigation stack's back button, then a swipe from the edge. A hidden bar rules out the first
    // two, as a finger could not reach them.
    if (barShown && ScreenOutline::leftBarButton(*top)) {
        ScreenOutline::leftBarButton(*top)();
    } else if (barShown && stack->viewControllers().size() > 1 && !top->navigationItem().hidesBackButton) {
        // A stack with a single screen has nothing to go back to, and a screen that hides its back
        // button gives a finger nothing to press.
        stack->popViewControllerAnimated(true);
    } else if (goesBackFromTheLeftEdge(*top)) {
        swipeInFromTheLeftEdge(*window, *top);
    } else if (const std::string buttons = hiddenBarButtons(*top); !barShown && !buttons.empty()) {
        // A swipe from the edge would only turn a page or scroll here.
        problem("this screen has no way back while its bar (" + buttons + ") is hidden; tap the screen to show it");
    } else {
        problem("this screen has no way back");
    }
}

void TerminalScreen::hold(const std::string& argument) {
    // The last blank parts the name from the time, so a name may hold blanks: "Send it 2" means
    // "Send it" for 2 seconds.
    const auto space = argument.rfind(' ');
    if (space == std::string::npos || !window()) {
        problem("hold what, and how long? Name a text of the screen and a number of seconds");
        return;
    }
    const std::string name = ScreenOutline::unquoted(trimmed(argument.substr(0, space)));
    if (const std::optional<Duration> time = waitTime(argument.substr(space + 1), "hold")) {
        pressFor(name, *time);
    }
}

void TerminalScreen::pressFor(const std::string& name, Duration time) {
    const std::optional<ScreenOutline::Item> item = itemNamed(name);
    if (!item) {
        return;
    }
    const std::optional<CGPoint> point = item->pointNamed(name);
    if (!point) {
        problem(ScreenOutline::quoted(name) + " cannot be held; tap it instead");
        return;
    }
    // The finger goes down now and is lifted by the timer. waiting_ holds the queue meanwhile, so
    // no other command can touch the screen in between, while the loop keeps turning and the app
    // can react to the press.
    TouchScreen::current().touchDown(*point);
    waitThen(time, [this] {
        TouchScreen::current().touchUp();
        // Turns that end during the press may already have used up the flag that run raised, so it
        // is raised again for what lifting the finger changes.
        commandActed_ = true;
    });
}

void TerminalScreen::pick(const std::string& value) {
    const auto pickers = AbstractActionSheetPicker::visiblePickers();
    if (pickers.empty()) {
        problem("no picker shows");
    } else if (value.empty() || !pickers.back()->chooseValue(value)) {
        problem("the picker has no value " + ScreenOutline::quoted(value) + "; it shows them as " +
                ScreenOutline::quoted(pickers.back()->valueText(0)));
    }
}

std::optional<Duration> TerminalScreen::waitTime(const std::string& seconds, const char* command) {
    // Zero is allowed and gives a wait that ends in a later turn of the loop. The command's name
    // is passed in only for the message.
    const std::optional<double> value = numberIn(seconds, 0, kMaxWaitSeconds);
    if (!value) {
        problem(std::string(command) + " takes a number of seconds up to " +
                std::to_string(static_cast<int>(kMaxWaitSeconds)));
        return std::nullopt;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(*value));
}

void TerminalScreen::waitThen(Duration time, std::function<void()> done) {
    waiting_ = true;
    waitTimer_ = Timer::scheduled(time, false, [this, done = std::move(done)] {
        if (done) {
            // `done` runs before the queue goes on, so the next command finds a held finger
            // already lifted. A plain "wait" passes none.
            done();
        }
        resumeAfterWaiting();
    });
}

void TerminalScreen::wait(const std::string& seconds) {
    if (const std::optional<Duration> time = waitTime(seconds, "wait")) {
        waitThen(*time, nullptr);
    }
}

void TerminalScreen::waitUntil(std::function<bool()> ready, std::function<void()> gaveUp) {
    waiting_ = true;
    // Two things can end this wait: the condition, tested by stopWaitingIfReady as each turn ends,
    // or the timer below, which calls `gaveUp` first and then lets the queue go on.
    awaited_ = std::move(ready);
    waitTimer_ = Timer::scheduled(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kMaxWaitForSeconds)),
                                  false, [this, gaveUp = std::move(gaveUp)] {
                                      gaveUp();
                                      resumeAfterWaiting();
                                  });
}

void TerminalScreen::waitOnText(const std::string& text, bool shown) {
    if (text.empty()) {
        problem(std::string("wait ") + (shown ? "for" : "while") + " what? Name a text of the screen");
        return;
    }
    // One comparison serves both commands: the wait ends when "is the text there" equals `shown`.
    // The search covers the outline's whole text, so a kind such as "toast" matches as well as the
    // words in quotes. Before anything was shown the text counts as absent.
    waitUntil([this, text, shown] { return (shown_ && shown_->text().find(text) != std::string::npos) == shown; },
              [this, text, shown] {
                  const std::string seconds = std::to_string(static_cast<int>(kMaxWaitForSeconds)) + " seconds";
                  problem(shown ? "the screen did not show " + ScreenOutline::quoted(text) + " within " + seconds
                                : "the screen still showed " + ScreenOutline::quoted(text) + " after " + seconds);
              });
}

bool TerminalScreen::waitsForTheNoticeAt(std::optional<CGPoint> point) {
    // An item without a point is never held up by a notice, nor is a command that has already
    // waited its full time.
    if (!point || noticePatienceSpent_ || !noticeAt(*point)) {
        return false;
    }
    // The command goes back to the front, ahead of lines typed after it, and runs again from the
    // start once the notice has gone. Its item is then looked up afresh, as the screen may have
    // changed.
    pending_.push_front(runningLine_);
    // When the time is up the same command still runs again, now with patience spent, so it goes
    // on to act or to report the cover instead of waiting once more.
    waitUntil([this, at = *point] { return !noticeAt(at); }, [this] { noticePatienceSpent_ = true; });
    return true;
}

bool TerminalScreen::noticeAt(CGPoint point) const {
    const auto window = this->window();
    // The touch may land on a view inside the notice, such as its label, so the views above the
    // one hit are searched too. Without a window the loop does not start and there is no notice.
    for (const UIView* view = window ? window->hitTest(point) : nullptr; view; view = view->superview()) {
        if (dynamic_cast<const ProgressHUD*>(view) || dynamic_cast<const ToastView*>(view)) {
            return true;
        }
    }
    return false;
}

// Checked as each turn of the loop ends, on the outline just shown; the next command runs in a
// turn of its own, as it would after a timed wait.
void TerminalScreen::stopWaitingIfReady() {
    if (awaited_ && awaited_()) {
        // Cleared at once, so that a turn ending before the timer fires does not test the
        // condition and set the timer again.
        awaited_ = nullptr;
        waitTimer_ = Timer::scheduled(Duration::zero(), false, [this] { resumeAfterWaiting(); });
    }
}

void TerminalScreen::resumeAfterWaiting() {
    // Must come before runPending, whose loop does not start while waiting_ is set. awaited_ is
    // cleared here too because a wait that ran out of time still has its condition.
    waiting_ = false;
    awaited_ = nullptr;
    runPending();
}

void TerminalScreen::draw(const std::string& file) {
    const auto window = this->window();
    if (file.empty()) {
        problem("draw needs a file name, such as screen.png");
    } else if (!window || !ViewRenderer::drawViewToPNG(*window, file)) {
        problem("could not draw the screen to " + ScreenOutline::quoted(file));
    } else {
        out_ << "drew the screen to " << ScreenOutline::quoted(file) << std::endl;
    }
}

void TerminalScreen::holdUpToCamera(const std::string& file) {
    if (file.empty()) {
        problem("camera needs a picture file, such as code.png");
        return;
    }
    // The header first: a picture too large for a camera is refused before it is decoded.
    const std::optional<std::vector<std::uint8_t>> data = ImageCodec::readFile(file);
    // A file that cannot be read gives no size, so `fits` is false and `picture` null. A missing
    // file, an unknown format and too large a picture thus all end in the same message.
    const std::optional<ImageCodec::Dimensions> size = data ? ImageCodec::dimensions(*data) : std::nullopt;
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, more than a 32-bit int holds.
    const bool fits = size && static_cast<long long>(size->decoded.first) * size->decoded.second <= kMaxCameraPixels;
    const std::shared_ptr<UIImage> picture = fits ? UIImage::imageWithData(*data) : nullptr;
    if (!picture) {
        problem("could not read a picture of at most " + std::to_string(kMaxCameraPixels / 1'000'000) +
                " million pixels from " + ScreenOutline::quoted(file));
    } else if (!BarcodeCapture::holdUpPicture(*picture)) {
        problem("the camera is off: open the scanner first");
    }
}

void TerminalScreen::listShares() {
    const std::vector<SocialShareService::Share> shares = SocialShareService::sharedInstance().recentShares();
    if (shares.empty()) {
        out_ << "no shares yet" << std::endl;
        return;
    }
    for (const SocialShareService::Share& share : shares) {
        out_ << "share to " << SocialShareService::platformName(share.platform) << ": title "
             << ScreenOutline::quoted(share.slot.title) << ", link " << ScreenOutline::quoted(share.slot.url)
             << ", text " << ScreenOutline::quoted(share.text);
        if (share.image) {
            const CGSize size = share.image->size();
            // Gives ", picture cat 200x100" for a picture named "cat", and ", picture 200x100" for
            // one without a name.
            out_ << ", picture " << (share.image->name().empty() ? "" : share.image->name() + " ") << size.width
                 << "x" << size.height;
        }
        out_ << std::endl;
    }
}

void TerminalScreen::quit() {
    // Stops the loop in runPending, from which this is usually called, and keeps lines that arrive
    // later from running. Commands still queued are dropped.
    quitting_ = true;
    pending_.clear();
    if (quit_) {
        quit_();
    }
}

ScreenOutline TerminalScreen::outline() const {
    const auto window = this->window();
    // Once the window is gone the outline is empty rather than an error, so the checks at the end
    // of a turn can still run.
    return window ? ScreenOutline::of(*window) : ScreenOutline();
}

void TerminalScreen::show() {
    // Prints even when nothing changed, and records the outline so that the end of this turn does
    // not print the same screen again.
    shown_ = outline();
    out_ << shown_->text() << std::flush;
}

// A change that a command made, or another screen, alert, sheet or toast, is shown whole; a
// change on the same screen that came by itself (a countdown's tick) only by its lines, so a
// timer does not fill the terminal with copies of the screen.
void TerminalScreen::showIfChanged() {
    // The flag is spent by this check even if the text turns out the same. A change that comes in
    // a later turn then counts as one that came by itself.
    const bool afterCommand = std::exchange(commandActed_, false);
    ScreenOutline now = outline();
    if (shown_ && now.text() == shown_->text()) {
        return;
    }
    if (afterCommand || !shown_ || !now.showsSameScreenAs(*shown_)) {
        out_ << now.text();
    } else {
        out_ << now.changesSince(*shown_);
    }
    out_ << std::flush;
    shown_ = std::move(now);
}

void TerminalScreen::hear(std::string line) {
    {
        // Lines can come from any thread that posts a notification, while printHeard empties the
        // list on the main loop.
        std::lock_guard lock(heardLock_);
        heard_.push_back(std::move(line));
    }
    RunLoop& loop = AppContext::current().mainRunLoop();
    // On the main loop the current turn's end will print the line. From another thread the loop
    // may be asleep, so it is given an empty task to make a turn happen.
    if (!loop.isCurrent()) {
        loop.post([] {});  // a turn of the main loop prints it
    }
}

void TerminalScreen::printHeard() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(heardLock_);
        // Takes the whole list in one step, so the lock is not held while printing and a thread
        // with a new line does not wait for the terminal.
        lines.swap(heard_);
    }
    if (lines.empty()) {
        return;
    }
    for (const std::string& line : lines) {
        out_ << line << '\n';
    }
    out_ << std::flush;
}

void TerminalScreen::problem(const std::string& text) { out_ << "! " << text << std::endl; }

}  // namespace quelto
