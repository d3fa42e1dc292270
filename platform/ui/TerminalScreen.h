#pragma once
// The phone's screen and finger in a terminal. The window's outline (ScreenOutline) is printed
// when the terminal screen starts and then whenever a turn of the main run loop changed it, and
// on request: whole after a command and when another screen, alert, sheet or toast shows; only
// its changed lines ("~ button ...") when the same screen changed by itself (a timer's tick),
// also its heading ("~ [screen] 连接中…").
// Command lines drive the screen as a person would:
//
//   tap <text>      a button, switch, row, field, picture or label by its text (a field also by
//                   its placeholder, a switch or an untitled control by the label on its left,
//                   an unnamed control by its kind: "field"); a text several items share is
//                   refused with where each is
//   tap at <x> <y>  the screen at that point (what the outline does not list: a picture); two
//                   such taps in a row at one point are a double tap
//   double tap <text>, double tap at <x> <y>   two taps at once at one place
//   long press <text>   a finger held on it for a second (a message's menu)
//   type <text>     types into the field that has the focus
//   delete [n]      deletes n characters before the cursor (1 when not given)
//   swipe <way> [<text>]   a finger across the screen (left, right, up or down), or across the
//                   item showing <text> (a row swiped left shows its delete button)
//   hold <text> <seconds>   a finger presses what shows <text> and lifts after <seconds>; the
//                   commands after it wait as after a wait
//   pick <value>    turns the picker's wheel to that value (a date as 1990-05-12)
//   back            the navigation bar's back (or left) button, or the swipe in from the left
//                   edge of a screen that goes back that way
//   wait <seconds>  lets the app run before the next command
//   wait for <text> lets the app run until the outline shows <text>, two minutes at most
//   wait while <text>   lets the app run while the outline shows <text> (a waiting spinner
//                   that stands over a request's end), two minutes at most
//   (a tap on what a waiting spinner or a toast covers waits for it to go, two minutes at most, as
//   a person would)
//   show            prints the screen again
//   draw <file>     draws the screen to a PNG file
//   shares          lists the latest shares handed to the social-share service
//   camera <file>   holds the picture in <file> up to the camera: a running barcode reader
//                   sees it within its scan rectangle
//   quit            ends the app; so does the end of the input
//   help            lists these
//
// What the phone makes outside its screen is printed as it comes, one line each, before the
// outline's changes of the same turn: a sound ("[sound] message received", "[sound] message
// sent"), the vibration ("[vibration]"), a local notification shown ("[notification]" and
// its text) and a link handed to the system to open ("[open]" and the URL).
//
// Taps go through the touch screen's hit-testing and typing through the focused field's
// keyboard edits, never to their targets directly. Commands read from a file descriptor wait
// on their own thread, so the main loop never does. Main thread.

#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LineReader.h"
#include "foundation/ObserverToken.h"
#include "foundation/Timer.h"
#include "ui/CGGeometry.h"
#include "ui/ScreenOutline.h"

namespace quelto {

class UIView;
class UIViewController;
class UIWindow;

class TerminalScreen {
public:
    static constexpr double kMaxWaitSeconds = 3600;
    static constexpr double kMaxWaitForSeconds = 120;
    static constexpr int kMaxDeletes = 1000;
    // Longer than a long press takes to be recognised.
    static constexpr double kLongPressSeconds = 1;
    // The largest picture the camera command takes.
    static constexpr long long kMaxCameraPixels = 40'000'000;

    // Shows `window` on `out`; `quit` ends the app.
    TerminalScreen(UIWindow& window, std::ostream& out, std::function<void()> quit);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Takes command lines from `fd` (standard input) until its end, which quits.
    void readCommandsFrom(int fd);
    // Runs one command line, after those still waiting behind a wait.
    void perform(const std::string& line);

    static const char* helpText();

private:
    void runPending();
    void run(const std::string& command, const std::string& argument);
    void tap(const std::string& name);
    // "at <x> <y>" within the window: the point; none for any other text.
    std::optional<CGPoint> pointOf(const std::string& argument) const;
    // The item `name` means, on the screen as it is now; none (and a problem said) when it
    // means none, several or one that something covers.
    std::optional<ScreenOutline::Item> itemNamed(const std::string& name);
    void doubleTap(const std::string& argument);
    void longPress(const std::string& name);
    void type(const std::string& text);
    void deleteBackward(const std::string& count);
    void swipe(const std::string& argument);
    void swipeInFromTheLeftEdge(UIWindow& window, const UIViewController& top);
    void hold(const std::string& argument);
    // Presses the item `name` means and lifts the finger after `time`; the next commands wait.
    void pressFor(const std::string& name, Duration time);
    void pick(const std::string& value);
    void back();
    void wait(const std::string& seconds);
    // The seconds of a wait, bounded; none (and a problem said) when they are not.
    std::optional<Duration> waitTime(const std::string& seconds, const char* command);
    // Runs no further command until `done` ran after `time`.
    void waitThen(Duration time, std::function<void()> done);
    // Runs no further command until `ready` holds as a turn of the loop ends, or until two minutes
    // passed, when `gaveUp` runs.
    void waitUntil(std::function<bool()> ready, std::function<void()> gaveUp);
    // Runs no further command until the outline shows `text` (or, not `shown`, no longer does).
    void waitOnText(const std::string& text, bool shown);
    // Puts the running command back, to run once no notice that goes by itself (a waiting
    // spinner, a toast) lies over `point`; false (it runs now) when none does, or when it
    // already waited its time.
    bool waitsForTheNoticeAt(std::optional<CGPoint> point);
    bool noticeAt(CGPoint point) const;
    void stopWaitingIfReady();
    void resumeAfterWaiting();
    void draw(const std::string& file);
    void listShares();
    void holdUpToCamera(const std::string& file);
    void quit();
    ScreenOutline outline() const;
    void showIfChanged();
    void show();
    void problem(const std::string& text);
    // Keeps a line of what the phone made, from any thread, for the end of the main loop's turn.
    void hear(std::string line);
    void printHeard();
    std::shared_ptr<UIWindow> window() const;

    std::weak_ptr<UIView> window_;
    std::ostream& out_;
    std::function<void()> quit_;
    std::optional<ScreenOutline> shown_;
    bool commandActed_ = false;  // a command that acts on the screen ran in this turn of the loop
    std::deque<std::string> pending_;
    bool waiting_ = false;
    std::function<bool()> awaited_;  // what a wait waits to see
    std::string runningLine_;
    bool noticePatienceSpent_ = false;  // the running command waited its time for a notice to go
    bool quitting_ = false;
    std::unique_ptr<Timer> waitTimer_;
    std::unique_ptr<LineReader> reader_;
    std::mutex heardLock_;
    std::vector<std::string> heard_;
    ObserverToken turnEnd_;
    ObserverToken soundPlayed_;
    ObserverToken notificationShown_;
    ObserverToken urlOpened_;
};

}  // namespace quelto
