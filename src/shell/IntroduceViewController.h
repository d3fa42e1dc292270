#pragma once
// The four introduction pages a new installation sees over the login screen: pictures to swipe
// through, page dots that follow, and on the last page the sign-up button, which clears the
// introduction flag for good and closes the pages. Main thread only.

#include <memory>

#include "ui/UIPageControl.h"
#include "ui/UIScrollView.h"
#include "ui/UIScrollViewDelegate.h"
#include "ui/UIViewController.h"

namespace quelto {

class QVBtn;

class IntroduceViewController : public UIViewController, public UIScrollViewDelegate {
public:
    static constexpr int kPageCount = 4;

    // The sizes that depend on the device.
    struct Metrics {
        double dotsMargin;      // the dots' distance above the bottom margin
        double titleTop;
        double titleHeight;
        double gap;             // between the title and detail pictures
        double detailHeight;
        double buttonAboveDots;
    };
    static Metrics metrics();

    void viewDidLoad() override;
    void setupUI();
    void configureIntroduceItem();
    void signupButton();
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    UIScrollView* scrollView() const { return scrollView_.get(); }
    UIPageControl* pageController() const { return pageController_.get(); }
    QVBtn* signUpButton() const { return signUpButton_.get(); }

private:
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIPageControl> pageController_;
    std::shared_ptr<QVBtn> signUpButton_;
};

}  // namespace quelto
