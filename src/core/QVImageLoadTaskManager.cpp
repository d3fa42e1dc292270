/*
 * Takes the thumbnail queue from the current AppContext on each call; no static here.
 */
#include "core/QVImageLoadTaskManager.h"

#include "foundation/AppContext.h"

namespace quelto {

QVImageLoadTaskManager& QVImageLoadTaskManager::sharedInstance() {
    return AppContext::current().shared<QVImageLoadTaskManager>();
}

}  // namespace quelto
