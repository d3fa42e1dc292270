/*
 * Keeps preferences as one JSON object, loaded from the file at construction and then read and
 * changed in memory under mutex_. The typed getters check a copy from objectForKey(), and the
 * typed setters go through setObject(). Changes reach the file only through synchronize().
 */
#include "foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

#include "foundation/AppContext.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

nlohmann::json readValues(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileManager::readFile(file);
    // A file that gives no text counts as empty preferences, without a log message.
    if (!text) {
        return nlohmann::json::object();
    }
    nlohmann::json values = parseJsonText(*text);
    if (!values.is_object()) {
        debugLog("preferences file is not readable; starting empty");
        return nlohmann::json::object();
    }
    return values;
}

}  // namespace

// Reads through file_ because the parameter has been moved from; file_ must therefore be declared
// before values_.
UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), values_(std::make_unique<nlohmann::json>(readValues(file_))) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standardUserDefaults() { return AppContext::current().userDefaults(); }

bool UserDefaults::boolForKey(const std::string& key) const {
    const nlohmann::json value = objectForKey(key);
    // There is no conversion: a stored number 1 gives false, as does an absent key.
    return value.is_boolean() && value.get<bool>();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    const nlohmann::json value = objectForKey(key);
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::vector<std::string> UserDefaults::stringArrayForKey(const std::string& key) const {
    std::vector<std::string> texts;
    const nlohmann::json value = objectForKey(key);
    if (value.is_array()) {
        for (const auto& element : value) {
            // Elements of other types are skipped, so ["a", 1, "b"] gives "a" and "b".
            if (element.is_string()) {
                texts.push_back(element.get<std::string>());
            }
        }
    }
    return texts;
}

nlohmann::json UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_->find(key);
    // An absent key and a stored null look the same to the caller.
    return found == values_->end() ? nlohmann::json() : *found;
}

void UserDefaults::setBool(const std::string& key, bool value) { setObject(key, value); }

void UserDefaults::setString(const std::string& key, const std::string& value) {
    setObject(key, value);
}

void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    setObject(key, value);
}

void UserDefaults::setObject(const std::string& key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    (*values_)[key] = value;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_->erase(key);
}

bool UserDefaults::synchronize() {
    // Held from the snapshot to the end of the write, so an older snapshot cannot overwrite a
    // newer one.
    std::lock_guard writing(writeMutex_);
    std::string text;
    {
        // Held only while the text is made, so getters and setters do not wait for the disk.
        std::lock_guard lock(mutex_);
        text = jsonText(*values_, 2);
    }
    if (!FileManager::writeAtomically(file_, text)) {
        debugLog("preferences could not be written");
        return false;
    }
    return true;
}

}  // namespace quelto
