/*
 * Sets up a plain container view with a red background and logs a debug line when it is destroyed.
 */
#include "BaseUI-Kit/QVExpandView.h"

#include "foundation/Log.h"
#include "foundation/NSStringFromClass.h"

namespace quelto {

QVExpandView::QVExpandView(CGRect frame) : QVBaseView(frame) { setupUI(); }

QVExpandView::~QVExpandView() { debugLog(NSStringFromClass(typeid(QVExpandView)), " dealloc"); }

void QVExpandView::setupUI() { setBackgroundColor(UIColor::redColor()); }

}  // namespace quelto
