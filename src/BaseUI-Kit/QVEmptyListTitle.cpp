/*
 * Builds the empty-list title by passing the key, font and colour to QVListLook.
 */
#include "BaseUI-Kit/QVEmptyListTitle.h"

#include "BaseUI-Kit/QVListLook.h"

namespace quelto {

NSAttributedString QVEmptyListTitle::titleWithKey(const std::string& key) {
    return QVListLook::emptyTitle(key, UIFont::systemFontOfSize(15), UIColor::lightGrayColor());
}

}  // namespace quelto
