#include "foundation/LocalizedStringTable.h"

#include <nlohmann/json.hpp>

#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"

namespace quelto {

LocalizedStringTable& LocalizedStringTable::current() {
    return AppContext::current().shared<LocalizedStringTable>();
}

std::string LocalizedStringTable::localizedString(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (showsKeys_) {
        return std::string(key);
    }
    loadIfNeeded();
    const auto found = strings_->find(key);
    return found == strings_->end() ? std::string(key) : found->second;
}

void LocalizedStringTable::setShowsKeys(bool showsKeys) {
    std::lock_guard lock(mutex_);
    showsKeys_ = showsKeys;
}

bool LocalizedStringTable::showsKeys() const {
    std::lock_guard lock(mutex_);
    return showsKeys_;
}

void LocalizedStringTable::loadIfNeeded() {
    if (strings_) {
        return;
    }
    strings_.emplace();
    const std::optional<std::string> text = FileManager::readFile(Bundle::resourcePath() / "Localizable.json");
    const nlohmann::json table = parseJsonText(text.value_or("{}"));
    if (!table.is_object()) {
        return;
    }
    for (const auto& [key, value] : table.items()) {
        if (value.is_string()) {
            strings_->emplace(key, value.get<std::string>());
        }
    }
}

std::string NSLocalizedString(std::string_view key) { return LocalizedStringTable::current().localizedString(key); }

}  // namespace quelto
