/*
 * Stacks the optional parts, keeps its own height equal to theirs and passes their events to the
 * owner. Every part handle goes through weakSelf and ends in updateUI, partRemoved or one of the
 * owner's handles. Keyboard broadcasts take another path: they update the stored keyboard state
 * and, for the "will" pair, report the unchanged frame with the animation's duration. The insert
 * methods need the container to be owned by a shared_ptr already.
 */
#include "chat/QVInputView.h"

#include <any>

#include "BaseUI-Kit/QVExpandView.h"
#include "chat/QVInputBarView.h"
#include "feed/QVAccessoryView.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"

namespace quelto {

namespace {

// Gives the fallback when the key is missing or the stored type differs. any_cast matches types
// exactly and converts nothing, so T must be the very type that was stored.
template <class T>
T keyboardInfo(const Notification& notification, const char* key, T fallback) {
    const auto found = notification.userInfo.find(key);
    const T* value = found == notification.userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
    return value ? *value : fallback;
}

}  // namespace

QVInputView::QVInputView(CGRect frame) : QVBaseView(frame) { registerNotifications(); }

QVInputView::~QVInputView() = default;

// The lock keeps the container alive until the action returns, even if the owner lets go of it
// meanwhile. Before a shared_ptr owns the container weak_from_this is empty, and handles wired
// then would silently do nothing.
std::function<void(const std::function<void(QVInputView&)>&)> QVInputView::weakSelf() {
    return [weak = weak_from_this()](const std::function<void(QVInputView&)>& action) {
        if (const auto view = std::static_pointer_cast<QVInputView>(weak.lock())) {
            action(*view);
        }
    };
}

void QVInputView::insertInputBarView() {
    if (!inputBarView_) {
        inputBarView_ = std::make_shared<QVInputBarView>(CGRectMake(0, 0, bounds().size.width, kInputBarHeight));
        addSubview(inputBarView_);
    }
    const auto self = weakSelf();
    inputBarView_->setSubViewRemovedHandle([self] { self([](QVInputView& view) { view.partRemoved(view.inputBarView_); }); });
    // The new frame is ignored because updateUI reads it from the bar, which sets it before
    // calling.
    inputBarView_->setFrameChangeHandle([self](CGRect) { self([](QVInputView& view) { view.updateUI(); }); });
    inputBarView_->setSubViewHiddenHandle([self] { self([](QVInputView& view) { view.updateUI(); }); });
    inputBarView_->setSendAudioHandle([self](const std::string& path) {
        self([&path](QVInputView& view) {
            // The owner's handle is looked up when the event arrives, not when it is wired, so the
            // owner may set or replace it after inserting the bar. The text and plus handles work
            // the same way.
            if (view.sendAudioHandle_) {
                view.sendAudioHandle_(path);
            }
        });
    });
    inputBarView_->setSendTextHandle([self](const std::string& text) {
        self([&text](QVInputView& view) {
            if (view.sendTextHandle_) {
                view.sendTextHandle_(text);
            }
        });
    });
    inputBarView_->setPlusHandle([self] {
        self([](QVInputView& view) {
            if (view.plusHandle_) {
                view.plusHandle_();
            }
        });
    });
    updateUI();
}

// Follows the same pattern as the input bar: the part is made only when the pointer is empty, so a
// call after a removal makes a new one, while a repeated call just wires and lays out again.
void QVInputView::insertAccessoryView() {
    if (!accessoryView_) {
        accessoryView_ = QVAccessoryView::make(CGRectMake(0, 0, bounds().size.width, kAccessoryHeight),
                                               QVAccessoryView::kReplyAccessory);
        addSubview(accessoryView_);
    }
    const auto self = weakSelf();
    accessoryView_->setSubViewRemovedHandle([self] { self([](QVInputView& view) { view.partRemoved(view.accessoryView_); }); });
    accessoryView_->setFrameChangeHandle([self] { self([](QVInputView& view) { view.updateUI(); }); });
    accessoryView_->setSubViewHiddenHandle([self] { self([](QVInputView& view) { view.updateUI(); }); });
    updateUI();
}

void QVInputView::insertExpandView() {
    if (!expandView_) {
        expandView_ = std::make_shared<QVExpandView>(CGRectMake(0, 0, bounds().size.width, kExpandHeight));
        addSubview(expandView_);
    }
    const auto self = weakSelf();
    expandView_->setSubViewRemovedHandle([self] { self([](QVInputView& view) { view.partRemoved(view.expandView_); }); });
    expandView_->setFrameChangeHandle([self] { self([](QVInputView& view) { view.updateUI(); }); });
    expandView_->setSubViewHiddenHandle([self] { self([](QVInputView& view) { view.updateUI(); }); });
    updateUI();
}

// Takes the member pointer by reference so that reset empties the container's own field. The owner
// is told after that and finds the accessor empty, but before updateUI, so the frame still has its
// old height at that moment. A second call for the same part does nothing.
template <class Part>
void QVInputView::partRemoved(std::shared_ptr<Part>& part) {
    if (!part) {
        return;
    }
    part->removeFromSuperview();
    part.reset();
    if (subViewRemovedHandle_) {
        subViewRemovedHandle_();
    }
    updateUI();
}

void QVInputView::updateUI() {
    double y = 0;
    // The order of this list is the order on screen. With a 30 high strip, a 46 high bar and a
    // hidden expand view, the tops are 0 and 30 and the height is 76; hiding the strip moves the
    // bar to 0 and leaves 46. With no part shown the height is 0.
    for (UIView* part : {static_cast<UIView*>(accessoryView_.get()), static_cast<UIView*>(inputBarView_.get()),
                         static_cast<UIView*>(expandView_.get())}) {
        if (!part || part->isHidden()) {
            continue;
        }
        const CGRect frame = part->frame();
        part->setFrame(CGRectMake(frame.origin.x, y, frame.size.width, frame.size.height));
        y += frame.size.height;
    }
    const CGRect frame = this->frame();
    // The origin is kept, so a change of height moves the bottom edge until the owner places the
    // container again.
    setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, y));
    reportFrame(0);
}

void QVInputView::reportFrame(double duration) {
    if (frameChangeHandle_) {
        frameChangeHandle_(frame(), duration);
    }
}

void QVInputView::dismissKeyboard() {
    if (inputBarView_) {
        inputBarView_->inputTextView()->resignFirstResponder();
    }
}

// Drops earlier observations first, so calling it twice does not make each broadcast arrive twice.
void QVInputView::registerNotifications() {
    unregisterNotifications();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    keyboardObservations_.push_back(center.addObserver(
        UIKeyboardWillShowNotification, [this](const Notification& notification) { keyboardWillMove(notification, true); }));
    keyboardObservations_.push_back(center.addObserver(
        UIKeyboardWillHideNotification, [this](const Notification& notification) { keyboardWillMove(notification, false); }));
    keyboardObservations_.push_back(center.addObserver(
        UIKeyboardDidShowNotification, [this](const Notification& notification) { keyboardDidMove(notification, true); }));
    keyboardObservations_.push_back(center.addObserver(
        UIKeyboardDidHideNotification, [this](const Notification& notification) { keyboardDidMove(notification, false); }));
}

// Releasing the tokens ends the observations. keyboardShow_ and keyboardHeight_ keep their last
// values and may be out of date until a broadcast arrives after registering again.
void QVInputView::unregisterNotifications() { keyboardObservations_.clear(); }

void QVInputView::keyboardWillMove(const Notification& notification, bool shows) {
    // The state is updated before the report, so an owner that reads keyboardShow or
    // keyboardHeight inside its handle sees the new values.
    keyboardDidMove(notification, shows);
    if (shows) {
        const CGRect end = keyboardInfo(notification, UIKeyboardFrameEndUserInfoKey, CGRectZero);
        debugLog("keyboard end frame: ", end.origin.x, " ", end.origin.y, " ", end.size.width, " ", end.size.height);
    }
    // The fallback must be written 0.0: a plain 0 would make T an int, and a duration stored as
    // double would never be found.
    reportFrame(keyboardInfo(notification, UIKeyboardAnimationDurationUserInfoKey, 0.0));
}

// Stores the state without reporting, so the "did" broadcasts cause no second move. A show without
// an end frame gives a height of 0.
void QVInputView::keyboardDidMove(const Notification& notification, bool shown) {
    keyboardShow_ = shown;
    keyboardHeight_ = shown ? keyboardInfo(notification, UIKeyboardFrameEndUserInfoKey, CGRectZero).size.height : 0;
}

}  // namespace quelto
