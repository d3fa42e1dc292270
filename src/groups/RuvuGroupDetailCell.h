#pragma once
// A row of the group detail page: a title at the left, a detail text at the right and what
// the row's kind adds to its content (a switch, a button, a red point, the description
// block). One reusable kind for every row: before it shows another kind it drops what it
// added, both texts and its mark, and turns white again. Main thread only.

#include <memory>
#include <vector>

#include "ui/UITableViewCell.h"

namespace quelto {

class RuvuGroupDetailCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "default";

    RuvuGroupDetailCell();

    // Back to an empty white row.
    void prepare();
    // Adds `view` to the content, to be dropped by the next prepare; gives it back.
    template <class View>
    std::shared_ptr<View> addExtra(std::shared_ptr<View> view) {
        contentView()->addSubview(view);
        extras_.push_back(view);
        return view;
    }

private:
    std::vector<std::shared_ptr<UIView>> extras_;
};

}  // namespace quelto
