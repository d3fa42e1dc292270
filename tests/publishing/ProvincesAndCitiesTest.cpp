/*
 * Reads the bundled province list as JSON and checks its shape, its completeness and a few known
 * entries. One pass over the provinces collects their names and counts their cities; the checks
 * after the loop use those totals.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "foundation/PropertyList.h"

namespace quelto {
namespace {

// The resource the province chooser reads: a list of provinces, each with "State" and its
// "Cities" of "city" names.
TEST(ProvincesAndCitiesTest, EveryProvinceIsListedWithItsCitiesOnce) {
    const std::optional<nlohmann::json> list = PropertyList::readResource("ProvincesAndCities.plist");
    ASSERT_TRUE(list && list->is_array());
    const std::set<std::string> provincialDivisions = {
        "北京市", "天津市", "河北省", "山西省", "内蒙古自治区", "辽宁省", "吉林省", "黑龙江省", "上海市",
        "江苏省", "浙江省", "安徽省", "福建省", "江西省", "山东省", "河南省", "湖北省", "湖南省",
        "广东省", "广西壮族自治区", "海南省", "重庆市", "四川省", "贵州省", "云南省", "西藏自治区",
        "陕西省", "甘肃省", "青海省", "宁夏回族自治区", "新疆维吾尔自治区", "台湾省", "香港特别行政区",
        "澳门特别行政区"};
    std::set<std::string> listed;
    std::size_t cities = 0;
    for (const nlohmann::json& province : *list) {
        // The ASSERTs guard the lookups below them: `operator[]` on a const json object must not
        // be given a key that is absent.
        ASSERT_TRUE(province.is_object() && province.contains("State") && province["State"].is_string());
        const std::string state = province["State"];
        EXPECT_TRUE(listed.insert(state).second) << state << " twice";
        ASSERT_TRUE(province.contains("Cities") && province["Cities"].is_array() && !province["Cities"].empty())
            << state;
        std::set<std::string> names;
        for (const nlohmann::json& city : province["Cities"]) {
            ASSERT_TRUE(city.is_object() && city.contains("city") && city["city"].is_string()) << state;
            const std::string name = city["city"];
            EXPECT_FALSE(name.empty()) << state;
            EXPECT_TRUE(names.insert(name).second) << name << " twice in " << state;
        }
        // `names` is emptied for each province, so a city name found in two provinces counts
        // twice, but a repeat within one counts once.
        cities += names.size();
    }
    EXPECT_EQ(listed, provincialDivisions);
    // Over three hundred prefecture-level divisions; a province's own name stands for a
    // municipality without them.
    EXPECT_GT(cities, 300u);
    // Comparing sets ignores order, so this is what pins 北京市 as the first entry.
    EXPECT_EQ(list->front()["Cities"], nlohmann::json::parse(R"([{"city":"北京市"}])"));
    const auto guangdong = std::find_if(list->begin(), list->end(),
                                        [](const nlohmann::json& p) { return p["State"] == "广东省"; });
    ASSERT_NE(guangdong, list->end());
    // `dump()` leaves non-ASCII text as UTF-8 by default, so the name can be searched for as it
    // stands.
    EXPECT_NE((*guangdong)["Cities"].dump().find("深圳市"), std::string::npos);
}

}  // namespace
}  // namespace quelto
