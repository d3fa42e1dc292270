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

template <class... Parts>
struct debugLog {
    explicit debugLog(const Parts&... parts,
                      const std::source_location& location = std::source_location::current()) {
        std::ostringstream message;
        (message << ... << parts);
        writeLogLine(message.view(), location);
    }
};

template <class... Parts>
debugLog(const Parts&...) -> debugLog<Parts...>;

}  // namespace quelto
