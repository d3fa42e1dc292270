/*
 * Builds a plain table and wires it to its source and delegate. The parent's frame is read at the
 * time of the call, so it should be final by then: 640 high with `top` 64 gives a table 576 high.
 */
#include "BaseUI-Kit/QVListTable.h"

#include "core/QVUtils.h"
#include "ui/UITableView.h"

namespace quelto {

std::shared_ptr<UITableView> QVListTable::insert(UIView* parent, double top, double rowHeight,
                                                 UITableViewDataSource* source, UITableViewDelegate* delegate) {
    const CGSize size = parent->frame().size;
    auto table =
        QVUtils::insertTBView(CGRectMake(0, top, size.width, size.height - top), UITableViewStyle::Plain, parent);
    table->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    table->setShowsVerticalScrollIndicator(false);
    table->rowHeight = rowHeight;
    table->setDataSource(source);
    table->setDelegate(delegate);
    return table;
}

}  // namespace quelto
