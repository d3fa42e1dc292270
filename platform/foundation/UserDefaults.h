#pragma once
// The preferences store: one JSON file, read at start and written whole by synchronize().
// Safe to use from any thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quelto {

class UserDefaults {
public:
    // Reads `file` if it holds a JSON object; otherwise starts empty.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The current application context's preferences.
    static UserDefaults& standardUserDefaults();

    // False when absent or not a boolean.
    bool boolForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Empty when absent; only the texts of a stored list.
    std::vector<std::string> stringArrayForKey(const std::string& key) const;
    // Null when absent.
    nlohmann::json objectForKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    void setStringArray(const std::string& key, const std::vector<std::string>& value);
    void setObject(const std::string& key, const nlohmann::json& value);
    void removeObjectForKey(const std::string& key);

    // Writes every value to the file, atomically. False when the write failed.
    bool synchronize();

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;  // keeps writes in the order of their snapshots
    std::unique_ptr<nlohmann::json> values_;
};

}  // namespace quelto
