/*
 * Supplies list screens with a pull control, made by QVPullToRefresh, with text and a scaled
 * picture for empty lists, and with a toast chosen from a request's outcome. Nothing is kept
 * between calls.
 */
#include "BaseUI-Kit/QVListLook.h"

#include <utility>

#include "BaseUI-Kit/QVPullToRefresh.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/TextAttributes.h"
#include "ui/UIImage.h"

namespace quelto {

PullToRefreshView* QVListLook::attachPullToRefresh(UIScrollView* scrollView, PullToRefreshView::ActionHandler handler,
                                                   const UIColor& background) {
    return QVPullToRefresh::attach(scrollView, std::move(handler), background);
}

NSAttributedString QVListLook::emptyTitle(const std::string& key, const UIFont& font, const UIColor& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    // The last 0 is the blur, so the shadow is a sharp copy of the letters.
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString(key), attributes);
}

std::shared_ptr<UIImage> QVListLook::emptyPeopleImage() {
    return QVUtils::resizeImage(UIImage::imageNamed("no_publish_account"), CGSizeMake(80, 80));
}

// Only TooLarge and BadAnswer reach the toast. The result lets the caller tell whether the user
// has already been told something.
bool QVListLook::tellUnreadList(const RestRule::Outcome& outcome) {
    if (outcome.failure != RestRule::Failure::TooLarge && outcome.failure != RestRule::Failure::BadAnswer) {
        return false;
    }
    QVUtils::showAlert(std::nullopt, NSLocalizedString("RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL"));
    return true;
}

}  // namespace quelto
