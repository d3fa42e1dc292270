#pragma once
// Stores a feed's list under its key as the list shows it. The posts' texts are written a turn
// of the main loop at a time (inPublishingTurns), where posts change, so a list of thousands
// never holds it; the page's text is put together and stored on the database's queue, and the
// posts kept meanwhile are let go a turn at a time. A list that fits in one turn is stored at
// once, as it is at the call.
//
// A store asked for while one is under way joins it: what is stored is the list as it is when
// the last turn ends (a post put on top meanwhile, one just sent, is in it), with the count,
// cursor and refresh time of the last call. Work of a sign-in that has ended stores nothing.
// Main thread; a store under way outlives its owner, with the list as last seen.

#include <memory>
#include <string>

#include "core/QMSafeMutableArray.h"

namespace quelto {

class QVPublishAtom;
class QVPublishAtomRelation;

class QVFeedListStore {
public:
    using List = QMSafeMutableArray<QVPublishAtom>;

    QVFeedListStore();
    ~QVFeedListStore();
    QVFeedListStore(const QVFeedListStore&) = delete;
    QVFeedListStore& operator=(const QVFeedListStore&) = delete;

    // Stores `list` under `key` with the count, cursor and refresh time of `head`, whose own
    // `data` is not read.
    void store(const std::string& key, const std::shared_ptr<List>& list,
               const QVPublishAtomRelation& head);

private:
    struct Run;

    static bool step(Run& run);
    static void finish(const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> run_;
};

}  // namespace quelto
