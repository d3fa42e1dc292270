#pragma once
// General settings: two settings kept on the phone with the signed-in user (voice through the
// earpiece; the automatic location upload, shown as its opposite `autoLocationClose`) and the
// clearing of the image downloader's disk cache, after a confirmation. Nothing is sent.

#include <memory>

#include "settings/BaseSetViewController.h"

namespace quelto {

class MGLine;
class MGScrollView;
class UISwitch;

class NormalSettingViewController : public BaseSetViewController {
public:
    NormalSettingViewController() = default;

    void setupUI() override;
    std::shared_ptr<MGLine> getNormalMGLine(const std::optional<std::string>& text, std::function<void()> block) override;

    UISwitch* earpieceSwitch() const { return earpieceSwitch_.get(); }
    UISwitch* locationSwitch() const { return locationSwitch_.get(); }
    MGLine* clearCacheLine() const { return clearCacheLine_.get(); }

    void earpieceSwitchChanged(UISwitch* toggle);
    void locationSwitchChanged(UISwitch* toggle);
    void onClickClearLine();
    void cleanDisk();

private:
    std::shared_ptr<UISwitch> switchWithSel(void (NormalSettingViewController::*action)(UISwitch*), bool on);
    std::shared_ptr<MGLine> switchLine(const std::string& text, const std::shared_ptr<UISwitch>& toggle);
    std::shared_ptr<MGLine> spacer();

    std::shared_ptr<MGScrollView> scroller_;
    std::shared_ptr<UISwitch> earpieceSwitch_;
    std::shared_ptr<UISwitch> locationSwitch_;
    std::shared_ptr<MGLine> clearCacheLine_;
};

}  // namespace quelto
