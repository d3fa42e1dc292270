#pragma once
// The no-disturb page: a switch for the quiet hours, a description, and (while they are on) the
// row that shows the window and opens the time chooser. The switch saves through the people
// manager (PUT "/setting/") with the stored window; the user's local settings change only after
// the server agreed, and a refused change turns the switch back.
//
// Windows are local "H:mm" texts; the server keeps UTC times of day, written "h:m" without
// leading zeros, converted with the device's time zone as the people manager reads them back.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/BaseSetViewController.h"
#include "settings/TimeChooseViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class UISwitch;
class UITableView;

class NoDisturbSelectDelegate {
public:
    virtual ~NoDisturbSelectDelegate() = default;
    virtual void noDistrubDidSelect(const std::string& text, std::size_t index) = 0;
};

class NoDisturbViewController : public BaseSetViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public TimeChooseDelegate {
public:
    static constexpr int kSwitchTag = 100;

    NoDisturbViewController() = default;

    // "23:00" (or "8:00") as the server's UTC "15:0"; none for a text that is not a time of day.
    static std::optional<std::string> getIOS8601DateString(const std::string& localTime);
    // Hour and minute of "H:mm" or "HH:mm" (hour 0-23, minute 0-59); none otherwise.
    static std::optional<std::pair<int, int>> timeOfDay(const std::string& text);
    // The start and end of a "start-end" window text.
    static std::pair<std::string, std::string> windowEnds(const std::string& window);

    void setupUI() override;

    std::weak_ptr<NoDisturbSelectDelegate> delegate;
    UITableView* selectTableView() const { return selectTableView_.get(); }
    const std::vector<std::string>& disturbList() const { return disturbList_; }
    UISwitch* disturbSwitch() const { return switch_.get(); }

    void switchClick(UISwitch* toggle);
    void TimeChooseStr(const std::string& text) override;

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    void initDataArray();
    void switchSaved(bool on, bool success);

    std::shared_ptr<UITableView> selectTableView_;
    std::vector<std::string> disturbList_;
    std::shared_ptr<UISwitch> switch_;
    std::shared_ptr<UITableViewCell> windowCell_;
};

}  // namespace quelto
