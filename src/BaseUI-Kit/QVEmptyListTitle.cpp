#include "BaseUI-Kit/QVEmptyListTitle.h"

#include "foundation/LocalizedStringTable.h"
#include "ui/TextAttributes.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

NSAttributedString QVEmptyListTitle::titleWithKey(const std::string& key) {
    TextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(15);
    attributes.foregroundColor = UIColor::lightGrayColor();
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString(key), attributes);
}

}  // namespace quelto
