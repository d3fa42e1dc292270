#pragma once
// The base of the account screens and the search screens: the base screen plus a shimmering
// progress overlay over the whole screen while a request runs (for example over the login
// button). The screen owns the overlay while it shows.

#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVBaseViewController : public QVViewController {
public:
    const std::shared_ptr<QVBaseView>& baseProgressView() const { return baseProgressView_; }
    // As QVBaseView's overlay, over this screen's view.
    void showProgressView(const std::string& text, const UIFont& font, UIView* aboveView,
                          const std::function<void()>& block);
    void hideProgressView(const std::function<void()>& block);

private:
    std::shared_ptr<QVBaseView> baseProgressView_;
};

}  // namespace quelto
