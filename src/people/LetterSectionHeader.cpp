#include "people/LetterSectionHeader.h"

#include "core/QVUtils.h"
#include "ui/UILabel.h"

namespace quelto {

std::shared_ptr<UIView> LetterSectionHeader::make(double width, const std::string& title, const UIColor& background) {
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeight));
    header->setBackgroundColor(background);
    auto label = QVUtils::insertLabel(CGRectMake(6, 0, width - 12, kHeight), title, header.get());
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::darkGrayColor());
    label->setBackgroundColor(UIColor::clearColor());
    return header;
}

}  // namespace quelto
