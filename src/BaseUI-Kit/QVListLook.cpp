#include "BaseUI-Kit/QVListLook.h"

#include <utility>

#include "BaseUI-Kit/QVPullToRefresh.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/TextAttributes.h"

namespace quelto {

PullToRefreshView* QVListLook::attachPullToRefresh(UIScrollView* scrollView, PullToRefreshView::ActionHandler handler,
                                                   const UIColor& background) {
    return QVPullToRefresh::attach(scrollView, std::move(handler), background);
}

NSAttributedString QVListLook::emptyTitle(const std::string& key, const UIFont& font, const UIColor& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString(key), attributes);
}

}  // namespace quelto
