#pragma once
// A feed's list while posts are merged into it: where each entry is by its server id and by its
// client uuid, so that finding the first entry of the same post (QVBasePublishTableViewController
// ::isSamePost) costs the same whatever the list's length. A page of thousands merges in time
// in its length, not in its square.
//
// Entries keep their order: replaced in place, put at the front (each before the one put there
// before it) or at the end. Main thread, like the list it is made from.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/SmallVector.h"

namespace quelto {

class QVPublishAtom;

class QVFeedMerge {
public:
    using Posts = std::vector<std::shared_ptr<QVPublishAtom>>;

    // The list as it is, with room for `incoming` more; null entries are left out.
    explicit QVFeedMerge(Posts listed, std::size_t incoming = 0);

    // The list with each incoming post in place of the first entry of the same post, else put
    // at the front (each before the one put there before it) or at the end.
    enum class NewAt { Front, End };
    static Posts merged(Posts listed, const Posts& incoming, NewAt at);

    // Replaces the first entry of the same post and says true, or says false.
    bool replace(const std::shared_ptr<QVPublishAtom>& post);
    // Whether an entry is the same post.
    bool contains(const QVPublishAtom& post) const;
    void append(const std::shared_ptr<QVPublishAtom>& post);
    void prepend(const std::shared_ptr<QVPublishAtom>& post);

    // The list, in order.
    Posts takeList();

private:
    // An entry's place in the order: the listed ones and those appended count up from 0, those
    // put at the front count down from -1.
    using Place = std::int64_t;

    std::optional<Place> find(const QVPublishAtom& post) const;
    std::shared_ptr<QVPublishAtom>& at(Place place);
    void index(const QVPublishAtom& post, Place place);
    void unindex(const QVPublishAtom& post, Place place);

    // Nearly every post has one entry: its place is kept in the map's node.
    using Places = SmallVector<Place, 1>;

    Posts front_;  // in the order they were put there: the list shows them reversed
    Posts back_;
    // The entries replaced, kept while the merge lasts: the uuids of the index point into
    // the posts.
    Posts replaced_;
    // The places of the entries of each id and each uuid.
    std::unordered_map<std::int64_t, Places> byID_;
    std::unordered_map<std::string_view, Places> byUUID_;
};

}  // namespace quelto
