#pragma once
// The address of an activity being written: a search field holding the address so far (at
// most 40 units, counted trimmed) and Save, which hands the trimmed text back without a
// coordinate and pops; an empty field shakes. The back button hands nothing back. Main thread
// only.

#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class UITextField;

class ChooseAddressViewController : public QVViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kMaxLength = 40;
    static constexpr double kSearchBarHeight = 50;
    using AddressHandle =
        std::function<void(const std::string& text, bool hasCoordinate, double latitude, double longitude)>;

    void setOriginString(std::string text) { originString_ = std::move(text); }
    void setAddressHandle(AddressHandle handle) { addressHandle_ = std::move(handle); }

    void viewDidLoad() override;
    void saveAction();
    void textFieldDidChange();
    bool textFieldShouldReturn(UITextField* textField) override;

    UITextField* searchTextField() const { return searchTextField_.get(); }

private:
    void setupNav();
    void setupSearchView();

    std::string originString_;
    AddressHandle addressHandle_;
    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
};

}  // namespace quelto
