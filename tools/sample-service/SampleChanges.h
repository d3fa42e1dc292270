#pragma once
// The places of one area's kept state (as the area's saved() lays it out) that changed since the
// state file last journaled them, so that a commit journals those places alone, with the values
// the area has there when it journals them (SampleStateFile). A place is a member of an object,
// by its path within the area ({"at": ["next_id"]}), or an item of a list, by its key
// ({"at": ["created"], "where": {"id": 9001}, "first": true}: a new item goes to the list's
// front when "first", else to its end). An area names a place as part of the change, under its
// own lock; a place changed twice is journaled once.
//
// Places are kept only once a state file takes them (startKeeping): a service without one keeps
// none. A thread that names a place notes that it changed something: the service commits after a
// request that did, and after no other.

#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace quelto {

class SampleChanges {
public:
    using Path = std::vector<std::string>;

    SampleChanges() = default;
    SampleChanges(const SampleChanges&) = delete;
    SampleChanges& operator=(const SampleChanges&) = delete;

    // From now on the places named are kept until taken.
    void startKeeping();
    // The member at `path` was set or removed.
    void changed(const Path& path);
    // The item of the list at `path` whose `key` is `id` was added, changed or removed; a new
    // one goes to the list's front when `first`, else to its end.
    void changedItem(const Path& path, const std::string& key, const nlohmann::json& id, bool first);

    // The places changed since the last take, each once, in the order each first changed.
    std::vector<nlohmann::json> take();
    // Puts taken places back, before any changed since: they could not be journaled.
    void giveBack(std::vector<nlohmann::json> places);

    // Whether this thread named a place since it last asked.
    static bool changedOnThisThread();

    // For an area's value at a place: the place's path, and the item of `list` it names by its
    // key (none when the list holds none) or the member `key` of `object` (none when it has none).
    static Path pathOf(const nlohmann::json& place);
    template <class List>
    static std::optional<nlohmann::json> itemIn(const List& list, const nlohmann::json& place);
    static std::optional<nlohmann::json> memberOf(const nlohmann::json& object, const std::string& key);

private:
    void add(nlohmann::json place);

    std::mutex mutex_;
    bool keeping_ = false;
    std::vector<nlohmann::json> places_;
    std::set<std::string> named_;  // the places' texts
};

template <class List>
std::optional<nlohmann::json> SampleChanges::itemIn(const List& list, const nlohmann::json& place) {
    const nlohmann::json& where = place.at("where");
    if constexpr (std::is_same_v<List, nlohmann::json>) {
        if (!list.is_array()) {
            return std::nullopt;
        }
    }
    const std::string& key = where.begin().key();
    for (const nlohmann::json& item : list) {
        if (item.is_object() && item.contains(key) && item[key] == where.begin().value()) {
            return item;
        }
    }
    return std::nullopt;
}

}  // namespace quelto
