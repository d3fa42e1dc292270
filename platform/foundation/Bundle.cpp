#include "foundation/Bundle.h"

#include <map>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/FileManager.h"

namespace quelto {

namespace {
std::mutex g_mutex;
std::filesystem::path g_resourcePath = QUELTO_RESOURCES_DIR;
// String tables by file, read once each.
std::map<std::filesystem::path, nlohmann::json> g_stringTables;

const nlohmann::json& stringTable(const std::filesystem::path& file) {
    auto found = g_stringTables.find(file);
    if (found == g_stringTables.end()) {
        const std::optional<std::string> text = FileManager::readFile(file);
        nlohmann::json table =
            text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!table.is_object()) {
            table = nlohmann::json::object();
        }
        found = g_stringTables.emplace(file, std::move(table)).first;
    }
    return found->second;
}
}  // namespace

std::filesystem::path Bundle::resourcePath() {
    std::lock_guard lock(g_mutex);
    return g_resourcePath;
}

void Bundle::setResourcePath(std::filesystem::path path) {
    std::lock_guard lock(g_mutex);
    g_resourcePath = std::move(path);
}

std::string Bundle::shortVersionString() { return QUELTO_VERSION; }

std::string Bundle::localizedString(const std::string& key, const std::string& table) {
    std::lock_guard lock(g_mutex);
    const nlohmann::json& strings = stringTable(g_resourcePath / (table + ".json"));
    auto found = strings.find(key);
    return found != strings.end() && found->is_string() ? found->get<std::string>() : key;
}

}  // namespace quelto
