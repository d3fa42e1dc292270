#pragma once
// The multi-photo picker's page: a cancel row, a done row showing how many are ticked, then one
// row per album picture by file name, marked when ticked. The rows scroll under the bar.

#include <memory>
#include <vector>

#include "ui/UIViewController.h"

namespace quelto {

class AssetsPickerController;
class UIButton;
class UIScrollView;

class AssetsPickerPageViewController : public UIViewController {
public:
    void viewDidLoad() override;

    UIButton* doneRow() const { return doneRow_.get(); }
    const std::vector<std::shared_ptr<UIButton>>& pictureRows() const { return pictureRows_; }

private:
    AssetsPickerController* picker() const;
    std::shared_ptr<UIButton> addRow(const std::string& title, double top);
    void updateDoneRow();

    std::shared_ptr<UIScrollView> rows_;
    std::shared_ptr<UIButton> doneRow_;
    std::vector<std::shared_ptr<UIButton>> pictureRows_;
};

}  // namespace quelto
