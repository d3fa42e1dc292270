#pragma once
// The login screen the main screen pushes while nobody is signed in. For now it only names
// itself; the phone login (fields, buttons, the token and profile requests) replaces this.

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class AccountViewController : public QVViewController {
public:
    void viewDidLoad() override;
};

}  // namespace quelto
