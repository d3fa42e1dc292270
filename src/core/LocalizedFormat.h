#pragma once
// Texts of the string table with placeholders ("%@", "%d", "%ld", "%lld") filled in order.
// The table's text is the only format: the values go in as plain text and are never read as
// formats themselves, so names and messages from outside are safe here. "%%" is a percent
// sign; a placeholder without a value becomes empty. Any thread.

#include <string>
#include <vector>

namespace quelto {

class LocalizedFormat {
public:
    // The shown text of `key` with its placeholders filled.
    static std::string string(const std::string& key, const std::vector<std::string>& values);
    static std::string fill(const std::string& format, const std::vector<std::string>& values);
};

}  // namespace quelto
