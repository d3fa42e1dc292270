#pragma once
// The name of an object's class as the platform gives it: the class name alone, without its
// namespace, as screens report it to the analytics service and to the log.

#include <string>
#include <typeinfo>

namespace quelto {

std::string NSStringFromClass(const std::type_info& type);

}  // namespace quelto
