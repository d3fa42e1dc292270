#pragma once
// What the province chooser tells the screen that opened it.

#include <string>

namespace quelto {

class LocationChooseDelegate {
public:
    virtual ~LocationChooseDelegate() = default;
    // The city chosen, each time the chooser goes out of sight with one; a later call
    // replaces an earlier one.
    virtual void locationDidSelect(const std::string& location) = 0;
};

}  // namespace quelto
