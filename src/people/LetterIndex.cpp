#include "people/LetterIndex.h"

#include "core/QVUtils.h"
#include "ui/UILabel.h"

namespace quelto {

const std::vector<std::string>& LetterIndex::letters() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> letters;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            letters.emplace_back(1, letter);
        }
        letters.emplace_back("#");
        return letters;
    }();
    return titles;
}

std::size_t LetterIndex::sectionFor(const std::vector<std::string>& sectionTitles, const std::string& title,
                                    const UITableView& tableView) {
    if (const auto section = sectionForIndexTitle(sectionTitles, title)) {
        return *section;
    }
    const auto shown = tableView.indexPathsForVisibleRows();
    return shown.empty() ? 0 : shown.front().section;
}

std::shared_ptr<UIView> LetterIndex::headerView(const std::string& title, double width, double height,
                                                const UIColor& background) {
    constexpr double kInset = 6;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    header->setBackgroundColor(background);
    auto label = QVUtils::insertLabel(CGRectMake(kInset, 0, width - 2 * kInset, height), title, header.get());
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::darkGrayColor());
    label->setBackgroundColor(UIColor::clearColor());
    return header;
}

}  // namespace quelto
