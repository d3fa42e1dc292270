#pragma once
// What the gender chooser tells the screen that opened it.

#include <cstdint>
#include <string>

namespace quelto {

class GenderSelectDelegate {
public:
    virtual ~GenderSelectDelegate() = default;
    // The chosen text and its index, which is the gender code: 0 male, 1 female, 2 secret.
    virtual void genderDidSelect(const std::string& gender, std::int64_t index) = 0;
    // Whether `gender` is the one shown now, so its row carries the check mark.
    virtual bool genderShouldSelec(const std::string& gender) = 0;
};

}  // namespace quelto
