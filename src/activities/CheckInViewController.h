#pragma once
// A member's check-in to an open round by its four-digit code: four boxes over an on-screen
// keypad. There is no send button: the fourth digit sends the code at once, and the digits stay
// whatever the answer, so a refused code is mended by deleting and typing again. The bar's scan
// button opens the QR scanner for this round instead.
//
// The outcome goes to the opener's handle from the request's completion, also when the screen
// was left meanwhile: checked in, checked in before (the round's count may already hold the
// user), or refused after a refusal or failure; nothing when the round turned out closed. The
// round (the opener's object) is marked checked in or closed by the request itself. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "activities/QVCheckInRequests.h"
#include "core/RestRule.h"

namespace quelto {

class KeyView;
class QVActivityCheckIn;
class QVBaseView;
class QVBtn;
class UILabel;

class CheckInViewController : public QVViewController {
public:
    static constexpr int kCodeLength = 4;
    static constexpr int kDeleteTag = 10;
    static constexpr double kKeySide = 50;
    static constexpr double kBoxSide = 40;

    using CheckinHandle = std::function<void(QVCheckInRequests::Result result)>;

    void setAtom(std::shared_ptr<QVActivityCheckIn> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVActivityCheckIn>& atom() const { return atom_; }
    void setCheckinHandle(CheckinHandle handle) { checkinHandle_ = std::move(handle); }

    void viewDidLoad() override;

    void scanAction();
    void numAction(UIControl* key);
    KeyView* getCurrentInputKeyView() const;
    KeyView* getCurrentDeleteKeyView() const;
    void sendCheckInCommand();

    const std::vector<int>& keysArray() const { return keysArray_; }
    const std::vector<std::shared_ptr<KeyView>>& keyViews() const { return keyViews_; }
    QVBaseView* createBGView() const { return createBGView_.get(); }
    UILabel* descriptionlable() const { return descriptionlable_.get(); }
    QVBaseView* numPadView() const { return numPadView_.get(); }
    // The keypad's key of `tag` (0 to 9 the digits, kDeleteTag the delete key).
    QVBtn* keyWithTag(int tag) const;

private:
    void setupNav();
    void setupUI();
    double setupCodeArea(double margin);
    void setupNumPad(double top);
    std::shared_ptr<QVBtn> makeKey(int index, CGRect frame);
    void answered(const RestRule::Outcome& outcome);

    std::shared_ptr<QVActivityCheckIn> atom_;
    CheckinHandle checkinHandle_;
    std::vector<int> keysArray_;
    std::vector<std::shared_ptr<KeyView>> keyViews_;
    std::shared_ptr<QVBaseView> createBGView_;
    std::shared_ptr<UILabel> descriptionlable_;
    std::shared_ptr<QVBaseView> numPadView_;
};

}  // namespace quelto
