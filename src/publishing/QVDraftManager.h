#pragma once
// The user's unsent drafts, newest first, mirrored in the draft table under their uuid. Two
// drafts with the same uuid are the same draft. Every change runs on the publishing queue
// (the main queue), so `draftsCount` is told there.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/QMSafeMutableArray.h"
#include "foundation/Observable.h"

namespace quelto {

class QVPublishAtom;

class QVDraftManager {
public:
    static QVDraftManager& sharedInstance();

    // Absent until the first change or import; observers read absent as 0.
    Observable<std::optional<std::int64_t>> draftsCount;
    void setDraftsCount(std::int64_t count) { draftsCount.set(count); }

    // The live list the draft box reads.
    QMSafeMutableArray<QVPublishAtom>& getDraftArray() { return draftsArray_; }

    // Merges into the draft of the same uuid in place (its row keeps its place and time), or
    // puts the post first as a new draft.
    void insertDraft(const std::shared_ptr<QVPublishAtom>& atom);
    void deleteDraft(const QVPublishAtom& atom);
    // Removes every draft, rows included.
    void cleanDraft();
    // Appends the drafts read at the opening of the user's database, on the main thread (at
    // once when called there), while the sign-in they were read for lasts.
    void importPublishAtomsFromDB(std::vector<std::shared_ptr<QVPublishAtom>> drafts);
    // Logout: empties the list; the rows stay for the user's next sign-in.
    void clean();

private:
    void countDrafts();

    QMSafeMutableArray<QVPublishAtom> draftsArray_;
};

}  // namespace quelto
