#include "ui/UIKeyboard.h"

#include <array>
#include <chrono>
#include <utility>
#include <map>
#include <string>

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"
#include "ui/UIScreen.h"
#include "ui/UITextInputMode.h"
#include "ui/UIView.h"

namespace quelto {

namespace {

// The portrait keyboard of each screen width the app runs on: a screen uses the row of the
// widest width it reaches (narrower screens the first row). Latin keyboards have no candidate
// bar; Chinese ones show one above the keys.
struct KeyboardSize {
    double screenWidth;
    double height;
    double candidateBar;
};

constexpr std::array<KeyboardSize, 4> kKeyboardSizes{{
    {320, 216, 36},  // 3.5- and 4-inch phones
    {375, 216, 36},  // 4.7-inch phones
    {414, 226, 36},  // 5.5-inch phones
    {768, 264, 55},  // tablets
}};

bool chineseInputMode() {
    const auto modes = UITextInputMode::activeInputModes();
    return !modes.empty() && modes.front().primaryLanguage().starts_with("zh");
}

}  // namespace

UIKeyboard& UIKeyboard::current() { return AppContext::current().shared<UIKeyboard>(); }

double UIKeyboard::heightForScreenWidth(double screenWidth, bool candidateBar) {
    const KeyboardSize* size = &kKeyboardSizes.front();
    for (const auto& row : kKeyboardSizes) {
        if (screenWidth >= row.screenWidth) {
            size = &row;
        }
    }
    return size->height + (candidateBar ? size->candidateBar : 0);
}

double UIKeyboard::currentHeight() {
    return heightForScreenWidth(UIScreen::mainScreen().bounds().size.width, chineseInputMode());
}

CGRect UIKeyboard::shownFrame(double height) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    return CGRectMake(0, screen.size.height - height, screen.size.width, height);
}

CGRect UIKeyboard::hiddenFrame(double height) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    return CGRectMake(0, screen.size.height, screen.size.width, height);
}

CGRect UIKeyboard::frame() const { return visible_ ? shownFrame(height_) : hiddenFrame(currentHeight()); }

UIKeyboard::FocusChange::FocusChange() : keyboard_(UIKeyboard::current()) { ++keyboard_.focusChanges_; }

UIKeyboard::FocusChange::~FocusChange() {
    if (--keyboard_.focusChanges_ == 0 && keyboard_.lowerPending_) {
        keyboard_.lowerNow();
    }
}

void UIKeyboard::raiseFor(const UIView& input) {
    if (!input.isFirstResponder()) {
        return;
    }
    lowerPending_ = false;
    if (visible_) {
        adjustHeight();
        return;
    }
    visible_ = true;
    height_ = currentHeight();
    announce(UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, hiddenFrame(height_),
             shownFrame(height_));
}

void UIKeyboard::lower() {
    if (focusChanges_ > 0) {
        lowerPending_ = true;
    } else {
        lowerNow();
    }
}

void UIKeyboard::lowerNow() {
    lowerPending_ = false;
    if (!visible_) {
        return;
    }
    visible_ = false;
    announce(UIKeyboardWillHideNotification, UIKeyboardDidHideNotification, shownFrame(height_),
             hiddenFrame(height_));
}

void UIKeyboard::inputModeDidChange() {
    if (visible_) {
        adjustHeight();
    }
}

void UIKeyboard::adjustHeight() {
    const double height = currentHeight();
    if (height == height_) {
        return;
    }
    const CGRect begin = shownFrame(height_);
    height_ = height;
    // As on the phone, a new height while up is announced as a show, so views that follow only
    // show and hide (an input bar) move with the candidate bar too.
    announce(UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, begin, shownFrame(height_));
}

void UIKeyboard::announce(const char* will, const char* did, CGRect begin, CGRect end) {
    finishAnimation();
    std::map<std::string, std::any> userInfo{
        {UIKeyboardFrameBeginUserInfoKey, begin},
        {UIKeyboardFrameEndUserInfoKey, end},
        {UIKeyboardAnimationDurationUserInfoKey, kAnimationDuration},
        {UIKeyboardAnimationCurveUserInfoKey, kAnimationCurve},
    };
    const NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(Notification{UIKeyboardWillChangeFrameNotification, {}, nullptr, userInfo});
    center.post(Notification{will, {}, nullptr, userInfo});
    pending_ = Pending{did, std::move(userInfo)};
    animation_ = Timer::scheduled(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kAnimationDuration)),
                                  false, [this] { finishAnimation(); });
}

void UIKeyboard::finishAnimation() {
    animation_.reset();
    // Taken out first: an observer may move the keyboard again.
    const std::optional<Pending> pending = std::exchange(pending_, std::nullopt);
    if (!pending) {
        return;
    }
    const NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(Notification{pending->did, {}, nullptr, pending->userInfo});
    center.post(Notification{UIKeyboardDidChangeFrameNotification, {}, nullptr, pending->userInfo});
}

}  // namespace quelto
