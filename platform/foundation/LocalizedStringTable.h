#pragma once
// The app's string table ("Localizable"): key to shown text, read once from
// Localizable.json in the bundle's resource folder. A key missing from the table shows as
// the key itself. Tests switch the table to show every key, so they assert on keys.
// One table per application context; safe from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quelto {

class LocalizedStringTable {
public:
    LocalizedStringTable() = default;

    // The current application context's table.
    static LocalizedStringTable& current();

    std::string localizedString(const std::string& key);

    void setShowsKeys(bool showsKeys);
    bool showsKeys() const;

private:
    void loadIfNeeded();

    mutable std::mutex mutex_;
    std::optional<std::map<std::string, std::string>> strings_;
    bool showsKeys_ = false;
};

// The shown text of `key` in the current context's table.
std::string NSLocalizedString(const std::string& key);

}  // namespace quelto
