#include "publishing/QVPublishAtomManger.h"

#include "foundation/AppContext.h"

namespace quelto {

QVPublishAtomManger& QVPublishAtomManger::sharedInstance() {
    return AppContext::current().shared<QVPublishAtomManger>();
}

}  // namespace quelto
