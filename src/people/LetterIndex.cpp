/*
 * Passes letter lookups to the functions of the friend sections and builds the plain header view
 * that shows a section's letter.
 */
#include "people/LetterIndex.h"

#include "core/QVUtils.h"
#include "ui/UILabel.h"

namespace quelto {

const std::vector<std::string>& LetterIndex::letters() { return friendIndexTitles(); }

std::size_t LetterIndex::sectionFor(const std::vector<std::string>& sectionTitles, const std::string& title,
                                    const UITableView&) {
    // No section at or after the letter: the list stays where it is.
    return sectionForIndexTitle(sectionTitles, title).value_or(UITableView::kSectionNotFound);
}

std::shared_ptr<UIView> LetterIndex::headerView(const std::string& title, double width, double height,
                                                const UIColor& background) {
    constexpr double kInset = 6;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    header->setBackgroundColor(background);
    // The label keeps the inset free on both sides: in a header 320 wide it starts at x 6 and is
    // 320 - 12 = 308 wide.
    auto label = QVUtils::insertLabel(CGRectMake(kInset, 0, width - 2 * kInset, height), title, header.get());
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::darkGrayColor());
    label->setBackgroundColor(UIColor::clearColor());
    return header;
}

}  // namespace quelto
