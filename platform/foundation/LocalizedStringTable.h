#pragma once
// The app's string table ("Localizable"): key to shown text, read once from
// Localizable.json in the bundle's resource folder. A key missing from the table shows as
// the key itself. Tests switch the table to show every key, so they assert on keys.
// One table per application context; safe from any thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quelto {

class LocalizedStringTable {
public:
    LocalizedStringTable() = default;

    // The current application context's table.
    static LocalizedStringTable& current();

    std::string localizedString(std::string_view key);

    void setShowsKeys(bool showsKeys);
    bool showsKeys() const;

private:
    void loadIfNeeded();

    mutable std::mutex mutex_;
    // Rows show several texts each, so keys are looked up without making a string of them.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::optional<std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>> strings_;
    bool showsKeys_ = false;
};

// The shown text of `key` in the current context's table.
std::string NSLocalizedString(std::string_view key);

}  // namespace quelto
