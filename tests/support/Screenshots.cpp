/*
 * Draws a view, fails the test softly if nothing came out, and saves a PNG when a folder is
 * configured.
 */
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestPictures.h"
#include "ui/ImageCodec.h"

namespace quelto::testing {

Drawing saveScreenshot(const UIView& view, const std::string& name) {
    Drawing drawing(view);
    EXPECT_FALSE(drawing.bitmap().empty()) << name << " could not be drawn";
    const char* folder = std::getenv("QUELTO_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0' || drawing.bitmap().empty()) {
        return drawing;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file =
        test ? std::string(test->test_suite_name()) + "." + test->name() + "-" + name : name;
    // Parameterised tests have slashes in their names, which would read as folders: "A/B.C/0-home"
    // becomes "A_B.C_0-home".
    for (char& c : file) {
        if (c == '/' || c == '\\') {
            c = '_';
        }
    }
    // The error is not looked at: without the folder, writeFile throws.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    writeFile(std::filesystem::path(folder) / (file + ".png"), ImageCodec::encodePNG(drawing.bitmap()));
    return drawing;
}

}  // namespace quelto::testing
