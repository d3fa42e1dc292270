/*
 * Checks that PropertyList::readXML turns an XML property list into the matching JSON value, or
 * into nullopt when the text breaks a rule. Both tests are tables: the first pairs bodies with
 * expected values, and the second lists texts that must yield no value. The plist helper supplies
 * the prologue and root element, so a case spells out just the part that matters to it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "foundation/PropertyList.h"

namespace quelto {
namespace {

std::string plist(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)" + body + "</plist>\n";
}

TEST(PropertyListTest, ReadsTheValuesOfAPropertyList) {
    // In the second case the note and the whitespace between elements leave no trace, and the
    // hexadecimal reference 4E2D and the decimal 25991 decode to 中 and 文.
    const std::pair<std::string, nlohmann::json> cases[] = {
        {"<array><dict><key>State</key><string>北京市</string><key>Cities</key><array><dict><key>city</key>"
         "<string>北京市</string></dict></array></dict></array>",
         nlohmann::json::parse(R"([{"State":"北京市","Cities":[{"city":"北京市"}]}])")},
        {"<dict>\n\t<!-- a note -->\n\t<key>a &amp; b</key>\n\t<string>&lt;&#x4E2D;&#25991;&gt;</string>\n</dict>",
         nlohmann::json{{"a & b", "<中文>"}}},
        {"<array><integer>-12</integer><real>2.5</real><true/><false/><string/><array/><dict/></array>",
         nlohmann::json::array({-12, 2.5, true, false, "", nlohmann::json::array(), nlohmann::json::object()})},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(PropertyList::readXML(plist(body)), expected) << body;
    }
}

TEST(PropertyListTest, TextThatIsNoPropertyListFailsWhole) {
    std::string deep;
    // One level more than kMaxDepth; the equal number of closing tags keeps the text well formed,
    // so that depth is what must fail it.
    for (std::size_t i = 0; i < PropertyList::kMaxDepth + 1; ++i) {
        deep += "<array>";
    }
    for (std::size_t i = 0; i < PropertyList::kMaxDepth + 1; ++i) {
        deep += "</array>";
    }
    // D800 is a surrogate, which XML allows in no form, and the bare array lacks the plist root.
    const std::string cases[] = {
        plist("<array><string>unclosed</array>"),
        plist("<dict><string>no key</string></dict>"),
        plist("<dict><key>k</key></dict>"),
        plist("<array><integer>4x</integer></array>"),
        plist("<array><real>nan</real></array>"),
        plist("<array><date>2020-01-01T00:00:00Z</date></array>"),
        plist("<array><string>&bogus;</string></array>"),
        plist("<array><string>&#xD800;</string></array>"),
        plist("<array></array><array></array>"),
        plist(deep),
        "<array></array>",
        plist("<array>") ,
        "",
        std::string(PropertyList::kMaxBytes + 1, ' '),
    };
    for (const std::string& text : cases) {
        // Cutting the text to 200 bytes keeps the kMaxBytes case from flooding the failure
        // message.
        EXPECT_EQ(PropertyList::readXML(text), std::nullopt) << text.substr(0, 200);
    }
}

}  // namespace
}  // namespace quelto
