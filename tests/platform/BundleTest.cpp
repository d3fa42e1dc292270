/*
 * Checks that Bundle looks strings up in a JSON table under the resource path and returns the key
 * itself when it finds none.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/Bundle.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

TEST(BundleTest, LocalizedStringsFallBackToTheKey) {
    testing::TempDir resources;
    std::ofstream(resources.path() / "Localizable.json")
        << R"({"PERSONAL_GENDER_MALE": "男", "BROKEN": 1})";
    // The path is static state, so it is put back at the end for later tests.
    const std::filesystem::path previous = Bundle::resourcePath();
    Bundle::setResourcePath(resources.path());

    EXPECT_EQ(Bundle::localizedString("PERSONAL_GENDER_MALE"), "男");
    EXPECT_EQ(Bundle::localizedString("MISSING_KEY"), "MISSING_KEY");
    // A value that is not a string counts as missing.
    EXPECT_EQ(Bundle::localizedString("BROKEN"), "BROKEN");
    EXPECT_EQ(Bundle::localizedString("PERSONAL_GENDER_MALE", "Other"), "PERSONAL_GENDER_MALE");

    Bundle::setResourcePath(previous);
}

}  // namespace
}  // namespace quelto
