/*
 * Scans the app's own sources for picture names and loads each one found, so a name without its
 * picture fails here and not on a screen. The first test takes its names from
 * pictureNamesInSources; the second checks a few fixed names for their size. Both go through
 * UIImage::imageNamed, whose result is used without a null check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "ui/UIImage.h"

namespace quelto {
namespace {

// The picture names written in the app's sources: every imageNamed("...") and every text
// literal naming a PNG or JPEG file (the names kept in fields, such as the placeholders).
std::set<std::string> pictureNamesInSources() {
    static const std::regex kNamed(R"re(imageNamed\("([^"]+)"\))re");
    static const std::regex kFile(R"re("([A-Za-z0-9_@.-]+\.(png|jpg))")re");
    std::set<std::string> names;
    for (const char* folder : {"src", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(QUELTO_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream in(entry.path());
            const std::string source{std::istreambuf_iterator<char>(in), {}};
            for (const std::regex* pattern : {&kNamed, &kFile}) {
                for (std::sregex_iterator it(source.begin(), source.end(), *pattern), end; it != end; ++it) {
                    // Group 1 is the name without its quotes. A name that both patterns match, or
                    // that several files repeat, is kept once.
                    names.insert((*it)[1]);
                }
            }
        }
    }
    return names;
}

TEST(PictureResourcesTest, EveryPictureTheCodeNamesShips) {
    const std::set<std::string> names = pictureNamesInSources();
    // An empty set would let the loop below pass without checking a picture. This name has no file
    // extension, so finding it also shows that the imageNamed pattern works.
    ASSERT_TRUE(names.contains("nav_icon_back_default")) << "the sources were not read";
    ASSERT_TRUE(names.contains("header_bg_default.png"));
    for (const std::string& name : names) {
        const std::shared_ptr<UIImage> image = UIImage::imageNamed(name);
        EXPECT_FALSE(image->isPlaceholder()) << name;
        EXPECT_EQ(image->scale(), 2.0) << name;
        // The shared pointers are compared, so an equal picture in a new object would fail.
        // `image` keeps the first one alive meanwhile.
        EXPECT_EQ(UIImage::imageNamed(name), image) << name << " is decoded again";
    }
}

TEST(PictureResourcesTest, PicturesHaveTheSizesTheScreensShowThemAt) {
    // At the scale of 2.0 checked above, a height of 7.5 stands for 15 pixels.
    const std::pair<const char*, CGSize> cases[] = {
        {"authentication.png", {12, 12}},
        {"nocontain_img", {80, 80}},
        {"btn_sel_default.png", {20, 20}},
        {"activity_default_image_1.jpg", {320, 180}},
        {"triangle_ios", {10, 7.5}},
    };
    for (const auto& [name, size] : cases) {
        EXPECT_EQ(UIImage::imageNamed(name)->size(), size) << name;
    }
}

}  // namespace
}  // namespace quelto
