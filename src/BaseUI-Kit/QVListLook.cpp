#include "BaseUI-Kit/QVListLook.h"

#include "BaseUI-Kit/QVColors.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/TextAttributes.h"

namespace quelto {

PullToRefreshView* QVListLook::attachPullToRefresh(UIScrollView* scrollView, PullToRefreshView::ActionHandler handler,
                                                   const UIColor& background) {
    PullToRefreshView* pull = PullToRefreshView::attach(scrollView, std::move(handler));
    pull->setTextColor(QVColors::kAppGreen);
    pull->setArrowColor(QVColors::kAppGreen);
    pull->setBackgroundColor(background);
    pull->setTitle(NSLocalizedString("PULL_REFRESH_STOP"), PullToRefreshView::State::Stopped);
    pull->setTitle(NSLocalizedString("PULL_REFRESH_TRIGGER"), PullToRefreshView::State::Triggered);
    pull->setTitle(NSLocalizedString("PULL_REFRESH_ING"), PullToRefreshView::State::Loading);
    return pull;
}

NSAttributedString QVListLook::emptyTitle(const std::string& key, const UIFont& font, const UIColor& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString(key), attributes);
}

}  // namespace quelto
