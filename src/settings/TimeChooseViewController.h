#pragma once
// The no-disturb window's chooser: the start and end times, each picked with the time picker
// (the fields never edit), saved through the people manager with the quiet hours on. Equal
// times are refused; a window may cross midnight. The user's local window changes only after
// the server agreed.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "settings/BaseSetViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class ActionSheetBridge;
class MGScrollView;
class QVBtn;
class UITextField;

class TimeChooseDelegate {
public:
    virtual ~TimeChooseDelegate() = default;
    virtual void TimeChooseStr(const std::string& text) = 0;
};

class TimeChooseViewController : public BaseSetViewController, public UITextFieldDelegate {
public:
    TimeChooseViewController() = default;

    // Tomorrow at the "H:mm" time, in the device's calendar; none for a text that is no time.
    static std::optional<Date> getCustomDate(const std::string& text);

    void setupUI() override;
    std::shared_ptr<MGLine> getNormalMGLine(const std::optional<std::string>& text, std::function<void()> block) override;

    std::weak_ptr<TimeChooseDelegate> delegate;
    UITextField* startText() const { return startText_.get(); }
    UITextField* endText() const { return endText_.get(); }
    QVBtn* finishButton() const { return finishButton_.get(); }
    const std::optional<Date>& startDate() const { return startDate_; }
    const std::optional<Date>& endDate() const { return endDate_; }

    void rightitemAction();
    void chooseBeginDateAction(std::int64_t mode);
    void chooseEndDateAction(std::int64_t mode);
    bool textFieldShouldBeginEditing(UITextField* textField) override;

private:
    void chooseDate(std::int64_t mode, std::optional<Date>& stored, UITextField& field);
    void saved(bool success);
    std::shared_ptr<UITextField> getQVTextFieldWithText(const std::string& text);

    std::shared_ptr<MGScrollView> scroller_;
    std::shared_ptr<UITextField> startText_;
    std::shared_ptr<UITextField> endText_;
    std::shared_ptr<QVBtn> finishButton_;
    std::optional<Date> startDate_;
    std::optional<Date> endDate_;
    std::string startIOS8601Str_;
    std::string endIOS8601Str_;
    std::shared_ptr<ActionSheetBridge> picker_;
};

}  // namespace quelto
