/*
 * Logs the release under kind_, held by reference since type_info objects live until the program
 * ends.
 */
#include "feed/QVBaseAccessoryView.h"

#include "foundation/Log.h"
#include "foundation/NSStringFromClass.h"

namespace quelto {

QVBaseAccessoryView::QVBaseAccessoryView(CGRect frame, const std::type_info& kind) : QVBaseView(frame), kind_(kind) {}

QVBaseAccessoryView::~QVBaseAccessoryView() { debugLog(NSStringFromClass(kind_), " dealloc"); }

}  // namespace quelto
