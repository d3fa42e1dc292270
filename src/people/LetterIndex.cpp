#include "people/LetterIndex.h"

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

}  // namespace quelto
