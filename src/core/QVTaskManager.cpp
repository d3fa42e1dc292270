/*
 * Looks the queue up in the current AppContext on each call.
 */
#include "core/QVTaskManager.h"

#include "foundation/AppContext.h"

namespace quelto {

QVTaskManager& QVTaskManager::sharedInstance() { return AppContext::current().shared<QVTaskManager>(); }

}  // namespace quelto
