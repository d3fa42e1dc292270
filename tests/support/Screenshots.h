#pragma once
// Lets a person look at what a test saw: when QUELTO_SCREENSHOTS names a folder, a drawn view
// is written there as "<suite>.<test>-<name>.png". Without it nothing is drawn.

#include <string>

namespace quelto {
class UIView;
}

namespace quelto::testing {

void saveScreenshot(const UIView& view, const std::string& name);

}  // namespace quelto::testing
