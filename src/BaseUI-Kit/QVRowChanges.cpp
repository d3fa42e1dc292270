#include "BaseUI-Kit/QVRowChanges.h"

#include <algorithm>

namespace quelto {

namespace {

// Whether the row at `row`, from `place`, may stay beside the kept row: on the same side of it
// in both lists.
bool besideKept(std::size_t row, std::size_t place, std::size_t keptRow, std::size_t keptPlace) {
    return row == keptRow || (row < keptRow) == (place < keptPlace);
}

}  // namespace

QVRowChanges QVRowChanges::fromPlaces(std::size_t beforeCount, const std::vector<std::optional<std::size_t>>& places,
                                      std::optional<std::size_t> keptRow) {
    // The rows that may stay. Any longest run in order among them holds the kept row: every
    // other one lies on its side of it, so a run without it would grow by it.
    std::vector<std::size_t> candidates;
    for (std::size_t row = 0; row < places.size(); ++row) {
        if (places[row] && (!keptRow || besideKept(row, *places[row], *keptRow, *places[*keptRow]))) {
            candidates.push_back(row);
        }
    }
    // The longest run whose old places rise (patience sorting): `ends[k]` is the candidate that
    // ends the best run of length k + 1 found so far, `previous` links each one to the one before.
    std::vector<std::size_t> ends;
    std::vector<std::optional<std::size_t>> previous(candidates.size());
    const auto placeOf = [&](std::size_t candidate) { return *places[candidates[candidate]]; };
    for (std::size_t candidate = 0; candidate < candidates.size(); ++candidate) {
        const auto at = std::lower_bound(ends.begin(), ends.end(), placeOf(candidate),
                                         [&](std::size_t end, std::size_t place) { return placeOf(end) < place; });
        if (at != ends.begin()) {
            previous[candidate] = *(at - 1);
        }
        if (at == ends.end()) {
            ends.push_back(candidate);
        } else {
            *at = candidate;
        }
    }
    std::vector<bool> newStays(places.size());
    std::vector<bool> oldStays(beforeCount);
    for (std::optional<std::size_t> candidate = ends.empty() ? std::nullopt : std::optional(ends.back()); candidate;
         candidate = previous[*candidate]) {
        newStays[candidates[*candidate]] = true;
        oldStays[placeOf(*candidate)] = true;
    }
    QVRowChanges changes;
    for (std::size_t row = 0; row < beforeCount; ++row) {
        if (!oldStays[row]) {
            changes.deleted.push_back(row);
        }
    }
    for (std::size_t row = 0; row < places.size(); ++row) {
        if (!newStays[row]) {
            changes.inserted.push_back(row);
        }
    }
    return changes;
}

}  // namespace quelto
