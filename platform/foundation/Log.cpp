#include "foundation/Log.h"

#include <iostream>

#include "foundation/AppContext.h"

namespace quelto {

std::string shortFunctionName(std::string_view signature) {
    // "void quelto::GlobalData::restore(int)" -> "GlobalData::restore"
    const std::size_t arguments = signature.find('(');
    std::string_view name = signature.substr(0, arguments);
    if (const std::size_t space = name.rfind(' '); space != std::string_view::npos) {
        name.remove_prefix(space + 1);
    }
    std::string shortName(name);
    for (std::string_view scope : {"quelto::", "{anonymous}::"}) {
        for (std::size_t at; (at = shortName.find(scope)) != std::string::npos;) {
            shortName.erase(at, scope.size());
        }
    }
    return shortName;
}

namespace {

// "<function> line <n> $ " for the code at `location`.
std::string logLineStart(std::string_view function, const std::source_location& location) {
    std::string line(function);
    line += " line ";
    line += std::to_string(location.line());
    line += " $ ";
    return line;
}

// One line to the context's sink, else one write of the whole line to standard error, so
// lines of several threads never mix.
void writeFinishedLine(std::string line) {
    if (AppContext* context = AppContext::currentOrNull(); context && context->hasLogSink()) {
        context->log(line);
        return;
    }
    line += '\n';
    std::clog << line;
}

}  // namespace

void logFunctionAndLine(const std::source_location& location) {
    const std::string function = shortFunctionName(location.function_name());
    std::string line = logLineStart(function, location);
    line += function;
    line += ':';
    line += std::to_string(location.line());
    writeFinishedLine(std::move(line));
}

void writeLogLine(std::string_view message, const std::source_location& location) {
    std::string line = logLineStart(shortFunctionName(location.function_name()), location);
    line += message;
    writeFinishedLine(std::move(line));
}

}  // namespace quelto
