// The rows a list change moves, adds and removes: the most rows stay, in their order, and the
// row to keep stays whatever else moves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseUI-Kit/QVRowChanges.h"

namespace quelto {
namespace {

// Applies a set of row numbers to the list they refer to: {a, b, c} without rows 0 and 1 is {c}.
// The order of the rows does not matter here, so sorting is checked separately.
std::vector<std::string> without(const std::vector<std::string>& list, const std::vector<std::size_t>& rows) {
    std::vector<std::string> rest;
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rest.push_back(list[row]);
        }
    }
    return rest;
}

// From {a, b, c} to {c, a, b} the longest run in order is a, b, so row 2 is deleted and row 0
// inserted. Keeping c instead leaves only c, with old rows 0 and 1 deleted and new rows 1 and 2
// inserted. A kept name that is absent from the new list has no effect.
TEST(QVRowChangesTest, TheMostRowsStayInOrderAndTheKeptOneAlways) {
    const struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::string kept;  // "" for none
        std::vector<std::string> staying;
    } cases[] = {
        {{}, {"a"}, "", {}},
        {{"a", "b", "c"}, {"a", "b", "c"}, "b", {"a", "b", "c"}},
        {{"a", "b", "c"}, {"c", "a", "b"}, "", {"a", "b"}},
        {{"a", "b", "c"}, {"c", "a", "b"}, "c", {"c"}},
        {{"a", "b", "c", "d"}, {"d", "a", "b", "c"}, "b", {"a", "b", "c"}},
        {{"a", "b", "c", "d"}, {"b", "a", "d", "c"}, "a", {"a", "c"}},
        {{"a", "b", "c"}, {"x", "c", "a"}, "", {"a"}},
        {{"a", "b", "c"}, {"x", "c", "a"}, "c", {"c"}},
        {{"a", "b"}, {"a", "a", "b"}, "", {"a", "b"}},
        {{"a", "b", "c"}, {"a", "c"}, "b", {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " to " + ::testing::PrintToString(c.after) + " keeping " +
                     c.kept);
        const QVRowChanges changes = QVRowChanges::between(c.before, c.after, c.kept.empty() ? nullptr : &c.kept);
        EXPECT_TRUE(std::is_sorted(changes.deleted.begin(), changes.deleted.end()));
        EXPECT_TRUE(std::is_sorted(changes.inserted.begin(), changes.inserted.end()));
        // Deleted rows count in the old list and inserted rows in the new one. Both remainders
        // must be the same list, or the changes would not turn one into the other.
        EXPECT_EQ(without(c.before, changes.deleted), c.staying);
        EXPECT_EQ(without(c.after, changes.inserted), c.staying);
        EXPECT_EQ(changes.empty(), c.before == c.after);
    }
}

}  // namespace
}  // namespace quelto
