#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ui/ViewRenderer.h"

namespace quelto::testing {

void saveScreenshot(const UIView& view, const std::string& name) {
    const char* folder = std::getenv("QUELTO_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file =
        test ? std::string(test->test_suite_name()) + "." + test->name() + "-" + name : name;
    for (char& c : file) {
        if (c == '/' || c == '\\') {
            c = '_';
        }
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto path = std::filesystem::path(folder) / (file + ".png");
    EXPECT_TRUE(ViewRenderer::drawViewToPNG(view, path)) << "could not write " << path;
}

}  // namespace quelto::testing
