/*
 * Looks up the one pasteboard shared within the current application context.
 */
#include "ui/UIPasteboard.h"

#include "foundation/AppContext.h"

namespace quelto {

UIPasteboard& UIPasteboard::generalPasteboard() { return AppContext::current().shared<UIPasteboard>(); }

}  // namespace quelto
