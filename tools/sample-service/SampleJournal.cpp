/*
 * Stores changes as lines of JSON and reads them back. Reading splits the file at line feeds and
 * stops at the first line that does not parse, which whyNotJson then parses again only to word the
 * reason. Writing relies on size_ being the end of the last whole line, so a failed append can cut
 * the file back to it. Opening a journal empties the file, so read has to come before the
 * constructor.
 */
#include "sample-service/SampleJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"

namespace quelto {

namespace {

using nlohmann::json;

// Reads nothing but where the text stops being JSON.
class ErrorOnly : public nlohmann::json_sax<json> {
public:
    std::string error;
    std::size_t at = 0;  // the byte where it stopped, counted from 1

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return deeper(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return shallower(); }
    bool start_array(std::size_t) override { return deeper(); }
    bool end_array() override { return shallower(); }
    // Returning false ends the parse, so the first error is the one kept.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& problem) override {
        at = position;
        error = problem.what();
        // Without the library's own tag ("[json.exception.parse_error.101] ").
        if (const std::size_t tag = error.find("] "); error.starts_with("[json.exception") && tag != std::string::npos) {
            error.erase(0, tag + 2);
        }
        return false;
    }

private:
    bool deeper() {
        // Exactly kMaxJsonDepth levels pass; one more stops the parse. `at` stays 0 then, so
        // whyNotJson words it as "not JSON", not as "cut short".
        if (++depth_ > kMaxJsonDepth) {
            error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        return true;
    }
    bool shallower() {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

// A write may take only part of the bytes: of 100, perhaps 60 and then 40. An interrupted call is
// tried again, and a result of 0 counts as failure so the loop can't spin without progress.
bool writeWhole(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    return true;
}

}  // namespace

std::string whyNotJson(std::string_view text) {
    ErrorOnly reader;
    json::sax_parse(text, &reader);
    if (reader.error.empty()) {
        return "not JSON";
    }
    // The parser counts the end of input as one byte more: the five bytes {"a": stop at 6, past
    // the size, so they are "cut short", while {x} stops at 2 of 3 and is "not JSON".
    return reader.at > text.size() ? "cut short (" + reader.error + ")" : "not JSON (" + reader.error + ")";
}

SampleJournal::Contents SampleJournal::read(const std::filesystem::path& file) {
    Contents contents;
    const std::optional<std::string> text = FileManager::readFile(file);
    // The views point into `text`, which has to live as long as the loop.
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    std::size_t lineNumber = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            // Without its line feed the tail is left out even if it would parse.
            contents.cutShort = true;
            break;
        }
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        ++lineNumber;
        json change = parseJsonText(line);
        if (change.is_discarded()) {
            contents.damage = "line " + std::to_string(lineNumber) + " is " + whyNotJson(line);
            break;
        }
        contents.changes.push_back(std::move(change));
    }
    return contents;
}

SampleJournal::SampleJournal(std::filesystem::path file) : file_(std::move(file)) {
    // O_APPEND makes each write start at the file's current end. Without it, a write after
    // ftruncate would start at the old offset and leave a gap of zero bytes.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
}

SampleJournal::~SampleJournal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SampleJournal::append(const json& change) {
    const std::string line = jsonText(change) + "\n";
    if (fd_ < 0) {
        return false;
    }
    // With size_ at 120, a 40-byte line that fails after 10 bytes leaves 130, and the file is cut
    // back to 120.
    if (!writeWhole(fd_, line)) {
        // A part of a line would spoil every line after it.
        static_cast<void>(::ftruncate(fd_, static_cast<off_t>(size_)));
        return false;
    }
    size_ += line.size();
    return true;
}

bool SampleJournal::clear() {
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) {
        return false;
    }
    // Reset only once the file is really empty, so size_ keeps matching the file when truncation
    // fails.
    size_ = 0;
    return true;
}

}  // namespace quelto
