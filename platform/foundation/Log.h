#pragma once
// The app's one debug log call. Each line reads "<function> line <n> $ <message>" and goes to
// the current context's log sink (the crash reporter), or to standard error without one.
//
//     debugLog("Friends DB load begin");
//     debugLog("loaded ", count, " friends");
//
// The parts are streamed as values, never used as a format, so outside text is safe here.
// Never log secrets: tokens, passwords, the preference cipher's pass phrase.

#include <source_location>
#include <sstream>
#include <string>
#include <string_view>

namespace quelto {

// Writes one finished line.
void writeLogLine(std::string_view message, const std::source_location& location);

// "Class::method" out of a compiler's full function signature.
std::string shortFunctionName(std::string_view signature);

// The first part of a log line; taking it also takes the caller's place in the code.
class LogFirstPart {
public:
    template <class T>
    LogFirstPart(const T& value,  // NOLINT: converts implicitly on purpose
                 const std::source_location& location = std::source_location::current())
        : location_(location) {
        std::ostringstream text;
        text << value;
        text_ = std::move(text).str();
    }

    const std::string& text() const { return text_; }
    const std::source_location& location() const { return location_; }

private:
    std::string text_;
    std::source_location location_;
};

template <class... Parts>
void debugLog(const LogFirstPart& first, const Parts&... rest) {
    std::ostringstream message;
    message << first.text();
    ((message << rest), ...);
    writeLogLine(message.view(), first.location());
}

// Logs where it was called from as the message too: "<function>:<line>".
void logFunctionAndLine(const std::source_location& location = std::source_location::current());

}  // namespace quelto
