#pragma once
// What a test saw, drawn into memory for the test to check (see Drawing) and, when
// QUELTO_SCREENSHOTS names a folder, also written there as "<suite>.<test>-<name>.png" for a
// person to look at.

#include <string>

#include "support/Drawing.h"

namespace quelto {
class UIView;
}

namespace quelto::testing {

// Fails the test when `view` cannot be drawn.
Drawing saveScreenshot(const UIView& view, const std::string& name);

}  // namespace quelto::testing
