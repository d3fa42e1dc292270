#pragma once
// What a screen shows in the navigation bar while it is on top: a title or title view and the
// bar buttons on either side.

#include <memory>
#include <string>
#include <vector>

#include "ui/UIBarButtonItem.h"
#include "ui/UIView.h"

namespace quelto {

class UINavigationItem {
public:
    std::string title;
    std::shared_ptr<UIView> titleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftBarButtonItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightBarButtonItems;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;

    UIBarButtonItem* leftBarButtonItem() const { return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems[0].get(); }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { leftBarButtonItems = itemList(std::move(item)); }
    UIBarButtonItem* rightBarButtonItem() const {
        return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems[0].get();
    }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { rightBarButtonItems = itemList(std::move(item)); }

private:
    static std::vector<std::shared_ptr<UIBarButtonItem>> itemList(std::shared_ptr<UIBarButtonItem> item) {
        return item ? std::vector<std::shared_ptr<UIBarButtonItem>>{std::move(item)}
                    : std::vector<std::shared_ptr<UIBarButtonItem>>{};
    }
};

}  // namespace quelto
