/*
 * Turns the parsed resource into a list of provinces, with unusable data costing only the smallest
 * piece around it. A province without a text name is dropped together with its cities, while one
 * without a usable city array stays, with no cities.
 */
#include "publishing/ProvincesAndCities.h"

#include <nlohmann/json.hpp>

#include "foundation/PropertyList.h"

namespace quelto {

namespace {

// The text under `key` of an entry, or none.
const std::string* provinceText(const nlohmann::json& entry, const char* key) {
    if (!entry.is_object()) {
        return nullptr;
    }
    const auto found = entry.find(key);
    // The pointer leads into the parsed list and lasts only as long as that does, so load copies
    // the text.
    return found != entry.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::vector<ProvincesAndCities::Province> ProvincesAndCities::load() {
    const std::optional<nlohmann::json> list = PropertyList::readResource(kResourceName);
    std::vector<Province> provinces;
    if (!list || !list->is_array()) {
        return provinces;
    }
    for (const nlohmann::json& entry : *list) {
        const std::string* state = provinceText(entry, "State");
        if (!state) {
            continue;
        }
        Province province{*state, {}};
        if (const auto cities = entry.find("Cities"); cities != entry.end() && cities->is_array()) {
            for (const nlohmann::json& city : *cities) {
                // Cities [{"city": "A"}, 5] yield just "A".
                if (const std::string* name = provinceText(city, "city")) {
                    province.cities.push_back(*name);
                }
            }
        }
        provinces.push_back(std::move(province));
    }
    return provinces;
}

}  // namespace quelto
