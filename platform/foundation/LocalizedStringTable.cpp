/*
 * Answers key lookups from a map filled out of the bundle's JSON file on the first lookup that
 * needs it. The lookup, the switch to keys and the loading share one mutex, which the public
 * methods take.
 */
#include "foundation/LocalizedStringTable.h"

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
    // Comes before the load, so a table showing keys never reads the file.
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

// The caller holds mutex_, which is not recursive, so this must not lock it again.
void LocalizedStringTable::loadIfNeeded() {
    if (strings_) {
        return;
    }
    // Set before reading, so a missing or malformed file leaves an empty table and is not tried
    // again on each lookup.
    strings_.emplace();
    const std::optional<std::string> text = FileManager::readFile(Bundle::resourcePath() / "Localizable.json");
    // Read without building the object: the first screen waits for the table.
    auto members = stringMembersOfObject(text.value_or("{}"));
    if (!members) {
        return;
    }
    for (auto& [key, value] : *members) {
        // For a key written twice the later value replaces the earlier one.
        strings_->insert_or_assign(std::move(key), std::move(value));
    }
}

std::string NSLocalizedString(std::string_view key) { return LocalizedStringTable::current().localizedString(key); }

}  // namespace quelto
