#include "foundation/NSStringFromClass.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quelto {

std::string NSStringFromClass(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Template arguments may hold "::" of their own; only the class's own qualification goes.
    const std::size_t templateStart = name.find('<');
    const std::size_t lastColon = name.rfind("::", templateStart);
    if (lastColon != std::string::npos) {
        name.erase(0, lastColon + 2);
    }
    return name;
}

}  // namespace quelto
