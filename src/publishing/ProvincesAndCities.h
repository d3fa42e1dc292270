#pragma once
// The provinces and their cities that the location chooser lists, read from the resource
// "ProvincesAndCities.plist" (a list of entries with "State" and "Cities", each city an entry
// with "city"; scripts/make-provinces makes it). Entries that do not fit are left out.

#include <string>
#include <vector>

namespace quelto {

class ProvincesAndCities {
public:
    static constexpr const char* kResourceName = "ProvincesAndCities.plist";

    struct Province {
        std::string state;
        std::vector<std::string> cities;
        bool operator==(const Province&) const = default;
    };

    // In the resource's order; empty when it cannot be read.
    static std::vector<Province> load();
};

}  // namespace quelto
