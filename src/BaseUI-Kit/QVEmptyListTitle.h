#pragma once
// The title under an empty list's picture: a text of the string table in the 15-pt system
// font, light grey, with a white shadow 1 pt right and down.

#include <string>

#include "ui/NSAttributedString.h"

namespace quelto {

class QVEmptyListTitle {
public:
    static NSAttributedString titleWithKey(const std::string& key);
};

}  // namespace quelto
