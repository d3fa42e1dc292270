#pragma once
// What the city chooser tells the province chooser.

#include <string>

#include "publishing/ProvincesAndCities.h"

namespace quelto {

class CityChooseDelegate {
public:
    virtual ~CityChooseDelegate() = default;
    // The picked city's name and its province.
    virtual void cityChooseSelect(const std::string& city, const ProvincesAndCities::Province& areaDic) = 0;
};

}  // namespace quelto
