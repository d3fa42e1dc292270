#pragma once
// The sample service's journal: an append-only file of the changes made since its state file
// was last written whole, one JSON object a line. A change is appended (and handed to the
// system, which keeps it when the process is killed) before the request that made it is
// answered, so a service killed at any moment has kept everything it answered. A last line
// without its line feed was cut short by such a kill before its answer went out: reading leaves
// it out. One owner thread at a time.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// Why `text` does not read as JSON: "cut short" when it stops before its end, "not JSON", each
// with the parser's words ("syntax error while parsing ... at line 1, column 9"); for a text
// too deeply nested, that.
std::string whyNotJson(std::string_view text);

class SampleJournal {
public:
    struct Contents {
        std::vector<nlohmann::json> changes;  // the whole lines, in order
        bool cutShort = false;                // a last line without its line feed was left out
        std::optional<std::string> damage;    // what is wrong with a whole line that is not JSON
    };

    // What the journal at `file` holds; nothing when it does not exist.
    static Contents read(const std::filesystem::path& file);

    // Starts an empty journal at `file`, in place of one whose changes the state file now holds;
    // isOpen() says whether that worked.
    explicit SampleJournal(std::filesystem::path file);
    ~SampleJournal();
    SampleJournal(const SampleJournal&) = delete;
    SampleJournal& operator=(const SampleJournal&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Appends `change` as one line; false when it could not be written whole (what was written
    // of it is taken back).
    bool append(const nlohmann::json& change);
    // Empties the journal, once its changes are in the state file.
    bool clear();
    // Bytes appended since it was opened or last emptied.
    std::size_t size() const { return size_; }

private:
    const std::filesystem::path file_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

}  // namespace quelto
