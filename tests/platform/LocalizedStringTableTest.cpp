#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "foundation/FileManager.h"
#include "foundation/LocalizedStringTable.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

const std::filesystem::path kSourceDir = QUELTO_SOURCE_DIR;

// The shipped table, key to text; a key written twice in the file is reported in `duplicates`.
struct ShippedTable {
    std::map<std::string, nlohmann::json> entries;
    std::set<std::string> duplicates;
};

ShippedTable readShippedTable() {
    const std::optional<std::string> text =
        FileManager::readFile(kSourceDir / "resources" / "Localizable.json");
    EXPECT_TRUE(text.has_value());
    ShippedTable table;
    std::set<std::string> seen;
    const auto noteKey = [&](int depth, nlohmann::json::parse_event_t event,
                             nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 &&
            !seen.insert(parsed.get<std::string>()).second) {
            table.duplicates.insert(parsed.get<std::string>());
        }
        return true;
    };
    const nlohmann::json parsed = nlohmann::json::parse(text.value_or(""), noteKey, false);
    EXPECT_TRUE(parsed.is_object()) << "Localizable.json is not one JSON object";
    if (parsed.is_object()) {
        table.entries = parsed.get<std::map<std::string, nlohmann::json>>();
    }
    return table;
}

bool isSourceFile(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h";
}

// Every key the code can look up: the literal of each `NSLocalizedString("key")`, whatever its
// form, and, in a file that also looks up a key held in a variable (a table of keys, a helper
// taking a key), every literal written as a key: upper snake case, or an area word and a
// capitalised word ("Permission_Photo").
std::map<std::string, std::string> keysLookedUpByTheCode() {
    static const std::regex kDirectLookup(R"(NSLocalizedString\(\s*"([^"\\]*)\"\s*\))");
    static const std::regex kIndirectLookup(R"(NSLocalizedString\(\s*[^"\s)])");
    static const std::regex kKeyLiteral(
        R"("([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+|[A-Z][a-z]+_[A-Z][a-z]+)\")");
    std::map<std::string, std::string> keys;  // key to the file that first uses it
    for (const char* folder : {"src", "platform", "app"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(kSourceDir / folder)) {
            if (!entry.is_regular_file() || !isSourceFile(entry.path())) {
                continue;
            }
            const std::string code = FileManager::readFile(entry.path()).value_or("");
            const std::string where = std::filesystem::relative(entry.path(), kSourceDir).string();
            const auto collect = [&](const std::regex& keyForm) {
                for (std::sregex_iterator it(code.begin(), code.end(), keyForm), end; it != end; ++it) {
                    keys.emplace((*it)[1].str(), where);
                }
            };
            collect(kDirectLookup);
            if (std::regex_search(code, kIndirectLookup)) {
                collect(kKeyLiteral);
            }
        }
    }
    return keys;
}

// A shown text may carry the placeholders that the app fills: %@, %d, %ld, %lld, %lu, and %%.
bool placeholdersAreWellFormed(const std::string& text) {
    static const std::regex kPlaceholder(R"(%(?:%|@|d|ld|lld|lu))");
    const std::string rest = std::regex_replace(text, kPlaceholder, "");
    return rest.find('%') == std::string::npos;
}

TEST(LocalizedStringTableTest, EveryKeyTheCodeLooksUpIsInTheTable) {
    const ShippedTable table = readShippedTable();
    const std::map<std::string, std::string> keys = keysLookedUpByTheCode();
    EXPECT_GE(keys.size(), 20u) << "the scan of the sources found too few keys";
    for (const auto& [key, where] : keys) {
        EXPECT_TRUE(table.entries.contains(key))
            << where << " looks up \"" << key << "\", missing from the table";
    }
}

TEST(LocalizedStringTableTest, EveryEntryIsOneNonEmptyTextWithWellFormedPlaceholders) {
    const ShippedTable table = readShippedTable();
    EXPECT_TRUE(table.duplicates.empty()) << "written twice: " << *table.duplicates.begin();
    for (const auto& [key, value] : table.entries) {
        ASSERT_TRUE(value.is_string()) << key;
        const std::string text = value.get<std::string>();
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_TRUE(placeholdersAreWellFormed(text)) << key << ": " << text;
    }
    EXPECT_FALSE(placeholdersAreWellFormed("%s"));
    EXPECT_FALSE(placeholdersAreWellFormed("100%"));
    EXPECT_TRUE(placeholdersAreWellFormed("%@邀请你参加%@，100%%"));
}

using LocalizedStringLookupTest = testing::WorldTest;

TEST_F(LocalizedStringLookupTest, ShowsTheTableTextAndAMissingKeyAsItself) {
    LocalizedStringTable::current().setShowsKeys(false);
    EXPECT_EQ(NSLocalizedString("GLOBAL_OK"), "确定");
    EXPECT_EQ(NSLocalizedString("NO_SUCH_KEY_ANYWHERE"), "NO_SUCH_KEY_ANYWHERE");
    LocalizedStringTable::current().setShowsKeys(true);
    EXPECT_EQ(NSLocalizedString("GLOBAL_OK"), "GLOBAL_OK");
}

}  // namespace
}  // namespace quelto
