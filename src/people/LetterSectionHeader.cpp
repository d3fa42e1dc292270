/*
 * Fixes the height of a letter header and leaves its drawing to LetterIndex.
 */
#include "people/LetterSectionHeader.h"

#include "people/LetterIndex.h"

namespace quelto {

std::shared_ptr<UIView> LetterSectionHeader::make(double width, const std::string& title, const UIColor& background) {
    return LetterIndex::headerView(title, width, kHeight, background);
}

}  // namespace quelto
