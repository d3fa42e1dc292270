#include "account/AccountViewController.h"

#include "foundation/LocalizedStringTable.h"
#include "ui/UIColor.h"

namespace quelto {

void AccountViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setTitle(NSLocalizedString("LOGIN_BUTTON"));
    view()->setBackgroundColor(UIColor::whiteColor());
}

}  // namespace quelto
