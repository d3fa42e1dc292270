#include "feed/QVBaseAccessoryView.h"

#include "foundation/Log.h"
#include "foundation/NSStringFromClass.h"

namespace quelto {

QVBaseAccessoryView::QVBaseAccessoryView(CGRect frame) : QVBaseView(frame) {}

QVBaseAccessoryView::~QVBaseAccessoryView() { debugLog(NSStringFromClass(typeid(*this)), " dealloc"); }

}  // namespace quelto
