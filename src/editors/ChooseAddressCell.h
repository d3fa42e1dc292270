#pragma once
// A place in the address chooser: its name over its address, the place icon at the left and a
// line along the bottom edge from side to side.

#include <memory>

#include "ui/UITableViewCell.h"

namespace quelto {

class QVBaseView;
struct Place;

class ChooseAddressCell : public UITableViewCell {
public:
    static constexpr const char* kIdentifier = "ChooseAddressCell";
    static constexpr double kRowHeight = 52;

    ChooseAddressCell();

    void setPlace(const Place& place);
    void layoutSubviews() override;

private:
    std::shared_ptr<QVBaseView> separatorLine_;
};

}  // namespace quelto
