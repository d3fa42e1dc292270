#pragma once
// The plain list most people screens show below their bar: rows `rowHeight` high with lines
// between them and no scroll bar, from `top` down to the foot of `parent`. Main thread only.

#include <memory>

namespace quelto {

class UITableView;
class UITableViewDataSource;
class UITableViewDelegate;
class UIView;

class QVListTable {
public:
    static std::shared_ptr<UITableView> insert(UIView* parent, double top, double rowHeight,
                                               UITableViewDataSource* source, UITableViewDelegate* delegate);
};

}  // namespace quelto
