/*
 * Records which places of an area's state have changed, as small JSON descriptions in the order
 * they were first named. The vector holds that order and the set holds the dumped text of the same
 * places, so a repeat is dropped; both change together under one mutex. A per-thread flag, raised
 * even while nothing is kept, runs beside them.
 */
#include "sample-service/SampleChanges.h"

#include <utility>

namespace quelto {

namespace {

using nlohmann::json;

thread_local bool threadChanged = false;

}  // namespace

void SampleChanges::startKeeping() {
    std::lock_guard lock(mutex_);
    keeping_ = true;
}

void SampleChanges::changed(const Path& path) { add({{"at", path}}); }

void SampleChanges::changedItem(const Path& path, const std::string& key, const json& id, bool first) {
    add({{"at", path}, {"where", {{key, id}}}, {"first", first}});
}

void SampleChanges::add(json place) {
    threadChanged = true;
    std::lock_guard lock(mutex_);
    if (keeping_ && named_.insert(place.dump()).second) {
        places_.push_back(std::move(place));
    }
}

std::vector<json> SampleChanges::take() {
    std::lock_guard lock(mutex_);
    named_.clear();
    return std::exchange(places_, {});
}

void SampleChanges::giveBack(std::vector<json> places) {
    std::lock_guard lock(mutex_);
    // With A and B given back and B and C named since, the result is A, B, C: the set is rebuilt
    // from the returned places first, so the later B is refused.
    std::vector<json> since = std::exchange(places_, std::move(places));
    named_.clear();
    for (const json& place : places_) {
        named_.insert(place.dump());
    }
    for (json& place : since) {
        if (named_.insert(place.dump()).second) {
            places_.push_back(std::move(place));
        }
    }
}

bool SampleChanges::changedOnThisThread() { return std::exchange(threadChanged, false); }

SampleChanges::Path SampleChanges::pathOf(const json& place) {
    Path path;
    for (const json& step : place.value("at", json::array())) {
        path.push_back(step.get<std::string>());
    }
    return path;
}

std::optional<json> SampleChanges::memberOf(const json& object, const std::string& key) {
    if (!object.is_object() || !object.contains(key)) {
        return std::nullopt;
    }
    return object[key];
}

}  // namespace quelto
