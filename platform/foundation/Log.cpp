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

void logFunctionAndLine(const std::source_location& location) {
    const std::string message =
        shortFunctionName(location.function_name()) + ":" + std::to_string(location.line());
    writeLogLine(message, location);
}

void writeLogLine(std::string_view message, const std::source_location& location) {
    std::string line = shortFunctionName(location.function_name());
    line += " line ";
    line += std::to_string(location.line());
    line += " $ ";
    line += message;
    if (AppContext* context = AppContext::currentOrNull(); context && context->hasLogSink()) {
        context->log(line);
        return;
    }
    std::clog << line << '\n';
}

}  // namespace quelto
