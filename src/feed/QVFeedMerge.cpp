/*
 * Finds the entry of an incoming post through two hash maps, by id and by uuid, instead of walking
 * the list. Both maps hold places that stay right while the list grows at either end: back_ counts
 * up from 0, front_ down from -1, so no entry is renumbered. The maps and the two vectors must
 * change together, which is why replace, append and prepend all go through index. takeList joins
 * the vectors and empties the object.
 */
#include "feed/QVFeedMerge.h"

#include <algorithm>
#include <utility>

#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// The keys a post is found by: a server id that is not 0, a uuid that is not empty.
bool hasID(const QVPublishAtom& post) { return post.id != 0; }
bool hasUUID(const QVPublishAtom& post) { return post.uuid && !post.uuid->empty(); }

template <class Key, class Places>
void insertPlace(std::unordered_map<Key, Places>& places, const Key& key, std::int64_t place) {
    places[key].push_back(place);
}

template <class Key, class Places>
void erasePlace(std::unordered_map<Key, Places>& places, const Key& key, std::int64_t place) {
    const auto found = places.find(key);
    if (found == places.end()) {
        return;
    }
    Places& list = found->second;
    if (auto* at = std::find(list.begin(), list.end(), place); at != list.end()) {
        list.erase(at);
    }
    // An emptied node is dropped, so a key found in the map has at least one place; firstPlace
    // dereferences the minimum on that rule.
    if (list.empty()) {
        places.erase(found);
    }
}

template <class Key, class Places>
std::optional<std::int64_t> firstPlace(const std::unordered_map<Key, Places>& places, const Key& key) {
    const auto found = places.find(key);
    if (found == places.end()) {
        return std::nullopt;
    }
    // The places are unsorted, since a replaced entry's place is added again at the end. The
    // smallest is the entry nearest the top: -2 stands before -1, and -1 before 0.
    return *std::min_element(found->second.begin(), found->second.end());
}

}  // namespace

QVFeedMerge::QVFeedMerge(Posts listed, std::size_t incoming) {
    // Nulls go before the numbering: index needs a post, and a place must equal its position in
    // back_.
    std::erase(listed, nullptr);
    back_ = std::move(listed);
    byID_.reserve(back_.size() + incoming);
    byUUID_.reserve(back_.size() + incoming);
    for (std::size_t i = 0; i < back_.size(); ++i) {
        index(*back_[i], static_cast<Place>(i));
    }
}

QVFeedMerge::Posts QVFeedMerge::merged(Posts listed, const Posts& incoming, NewAt at) {
    QVFeedMerge list(std::move(listed), incoming.size());
    for (const auto& post : incoming) {
        // A post added earlier in this loop is indexed too, so a duplicate within the incoming
        // posts replaces it instead of being listed twice.
        if (!post || list.replace(post)) {
            continue;
        }
        at == NewAt::Front ? list.prepend(post) : list.append(post);
    }
    return list.takeList();
}

std::optional<QVFeedMerge::Place> QVFeedMerge::find(const QVPublishAtom& post) const {
    std::optional<Place> byID = hasID(post) ? firstPlace(byID_, post.id) : std::nullopt;
    std::optional<Place> byUUID = hasUUID(post) ? firstPlace(byUUID_, std::string_view(*post.uuid)) : std::nullopt;
    // The id and the uuid may lead to different entries, say places 5 and 2; the earlier one, 2,
    // is taken.
    if (byID && byUUID) {
        return std::min(*byID, *byUUID);
    }
    return byID ? byID : byUUID;
}

bool QVFeedMerge::contains(const QVPublishAtom& post) const { return find(post).has_value(); }

bool QVFeedMerge::replace(const std::shared_ptr<QVPublishAtom>& post) {
    const std::optional<Place> place = find(*post);
    if (!place) {
        return false;
    }
    std::shared_ptr<QVPublishAtom>& entry = at(*place);
    // The old post's keys must be read before it is swapped out. It then stays in replaced_,
    // because a node that other places keep alive may still have a key viewing the old post's
    // uuid.
    unindex(*entry, *place);
    replaced_.push_back(std::exchange(entry, post));
    index(*post, *place);
    return true;
}

void QVFeedMerge::append(const std::shared_ptr<QVPublishAtom>& post) {
    index(*post, static_cast<Place>(back_.size()));
    back_.push_back(post);
}

void QVFeedMerge::prepend(const std::shared_ptr<QVPublishAtom>& post) {
    front_.push_back(post);
    index(*post, -static_cast<Place>(front_.size()));
}

QVFeedMerge::Posts QVFeedMerge::takeList() {
    Posts list(front_.rbegin(), front_.rend());
    list.insert(list.end(), std::make_move_iterator(back_.begin()), std::make_move_iterator(back_.end()));
    byID_.clear();
    byUUID_.clear();
    front_.clear();
    back_.clear();
    replaced_.clear();
    return list;
}

std::shared_ptr<QVPublishAtom>& QVFeedMerge::at(Place place) {
    // Place -1 is front_[0] and -2 is front_[1].
    return place < 0 ? front_[static_cast<std::size_t>(-place - 1)] : back_[static_cast<std::size_t>(place)];
}

void QVFeedMerge::index(const QVPublishAtom& post, Place place) {
    if (hasID(post)) {
        insertPlace(byID_, post.id, place);
    }
    if (hasUUID(post)) {
        insertPlace(byUUID_, std::string_view(*post.uuid), place);
    }
}

void QVFeedMerge::unindex(const QVPublishAtom& post, Place place) {
    if (hasID(post)) {
        erasePlace(byID_, post.id, place);
    }
    if (hasUUID(post)) {
        erasePlace(byUUID_, std::string_view(*post.uuid), place);
    }
}

}  // namespace quelto
