/*
 * Builds the row of post-kind buttons from a set number and hands the tapped kind back to whoever
 * presented the overlay. buttonSet() is the shared source for the row: viewDidLoad() takes
 * positions and images from it, and showAnimation() asks it again for the fade times, so the
 * chosen type must not change in between. present() ties the steps together: it stores type and
 * handle first, presents, and starts the opening animation once the presentation has completed.
 * Until that animation runs, the kind buttons are in place but transparent.
 */
#include "editors/PostChooseViewController.h"

#include <numbers>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "services/UIApplication.h"
#include "ui/CAAnimation.h"
#include "ui/LayerSpringAnimation.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {

constexpr UIColor kChooserTitleGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);
constexpr double kChooserCloseSide = 46;
constexpr double kChooserSloganHeight = 140;
constexpr double kChooserScaleSpeed = 18;

// Field order is kind, title key, normal image, pressed image, fade seconds. In the main set the
// times fall from left to right (1.1, 0.8, 0.2), so the rightmost button is fully visible first.
const PostChooseViewController::KindButton kChooserActivity{
    PostChooseViewController::kKindActivity, "PUBLIC_MENU_ACTIVITY", "activity_btn_default", "activity_btn_press", 1.1};
const PostChooseViewController::KindButton kChooserVote{
    PostChooseViewController::kKindVote, "PUBLIC_MENU_VOTE", "vote_btn_default", "vote_btn_press", 0.8};
const PostChooseViewController::KindButton kChooserBlog{
    PostChooseViewController::kKindBlog, "PUBLIC_MENU_BLOG", "log_btn_default", "log_btn_press", 0.2};
const PostChooseViewController::KindButton kChooserNotice{
    PostChooseViewController::kKindNotice, "PUBLIC_MENU_NOTICE", "notice_btn_default", "notice_btn_press", 0.8};

// Works on a copy, so the shared constant keeps its own time: vote fades in over 0.8 s in the main
// set and 0.5 s in the activity sets.
PostChooseViewController::KindButton fadingIn(PostChooseViewController::KindButton button, double seconds) {
    button.fadeSeconds = seconds;
    return button;
}

}  // namespace

// A row of n buttons has n + 1 equal gaps, counting both edges. At width 375, three buttons give
// (375 - 300) / 4 = 18.75 and two give (375 - 200) / 3 = 58.3.
PostChooseViewController::ButtonSet PostChooseViewController::buttonSet(std::uint64_t chooseType, double width) {
    switch (chooseType) {
        case kMainSet:
            return {{kChooserActivity, kChooserVote, kChooserBlog}, (width - 3 * kButtonSide) / 4, 230};
        case kActivityAuthorSet:
            return {{kChooserBlog, fadingIn(kChooserVote, 0.5), kChooserNotice}, (width - 3 * kButtonSide) / 4, 200};
        case kActivityMemberSet:
            return {{kChooserBlog, fadingIn(kChooserVote, 0.5)}, (width - 2 * kButtonSide) / 3, 200};
        default:
            // An unknown type yields no buttons, so the loops over the set do nothing and the
            // overlay shows just the slogan and the close button.
            return {{}, 0, 0};
    }
}

void PostChooseViewController::present(UIViewController& presenter, std::uint64_t chooseType, ChooseHandle chosen) {
    UINavigationController* navigation = presenter.navigationController();
    // Without a navigation controller nothing is presented and `chosen` is never called.
    if (!navigation) {
        return;
    }
    auto chooser = std::make_shared<PostChooseViewController>();
    chooser->setChooseType(chooseType);
    // The chooser stores this handle itself, so a strong pointer here would form a cycle and keep
    // it alive for good.
    chooser->setChooseHandle([weak = std::weak_ptr(chooser), chosen = std::move(chosen)](std::int64_t kind) {
        const auto shown = weak.lock();
        // A second tap while the overlay closes opens nothing more.
        if (!shown || !shown->presentingViewController()) {
            return;
        }
        // The kind is reported from the completion, when the overlay is out of the way and the
        // presenter can show the editor. `chosen` is copied in, so the call does not depend on the
        // chooser's stored handle.
        shown->dismissViewControllerAnimated(false, [chosen, kind] { chosen(kind); });
    });
    // Must be set before presenting, which is when the style is read.
    chooser->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    navigation->presentViewController(chooser, true, [weak = std::weak_ptr(chooser)] {
        if (const auto shown = weak.lock()) {
            shown->showAnimation();
        }
    });
}

void PostChooseViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // Shown without a bar: the title is for the screen reader.
    setTitle(NSLocalizedString("ACCESSIBILITY_PUBLISH"));
    view()->setBackgroundColor(UIColor::clearColor());
    const CGSize size = view()->frame().size;
    // Inserted first, so the slogan and buttons added later lie above it.
    auto background = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), view());
    background->setBackgroundColor(UIColor::whiteColor());

    // A phone at least 568 points high gets the slogan at 70; shorter phones and other devices get
    // 40.
    const bool tall = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone &&
                      UIScreen::mainScreen().bounds().size.height >= 568;
    // The image name itself is looked up in the string table, so a language can bring its own
    // slogan picture.
    sloganView_ = QVUtils::insertImgView(CGRectMake(40, tall ? 70 : 40, size.width - 80, kChooserSloganHeight),
                                         UIImage::imageNamed(NSLocalizedString("POST_SLOGAN")), view());
    sloganView_->setContentMode(UIViewContentMode::ScaleAspectFit);

    closeBtn_ = QVUtils::insertBgImgBtn(
        CGRectMake(size.width - kChooserCloseSide, 20, kChooserCloseSide, kChooserCloseSide), nullptr, view());
    closeBtn_->setImage(UIImage::imageNamed("publish_btn_press"), UIControlStateNormal);
    closeBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_CLOSE"));
    closeBtn_->addTarget(this, &PostChooseViewController::closeAction, UIControlEventTouchUpInside);

    const ButtonSet set = buttonSet(chooseType_, size.width);
    for (std::size_t index = 0; index < set.buttons.size(); ++index) {
        // At width 375 the main set lands at 18.75, 137.5 and 256.25; the last button ends at
        // 356.25, which leaves the same 18.75 on the right.
        const double x = set.gap + static_cast<double>(index) * (set.gap + kButtonSide);
        addKindButton(set.buttons[index], CGRectMake(x, size.height - set.rowFromBottom, kButtonSide, kButtonSide));
    }
}

void PostChooseViewController::addKindButton(const KindButton& button, CGRect frame) {
    auto kindButton = std::make_shared<QVBtn>(frame);
    kindButton->setImage(UIImage::imageNamed(button.image), UIControlStateNormal);
    kindButton->setImage(UIImage::imageNamed(button.pressedImage), UIControlStateHighlighted);
    kindButton->setUniqueText(NSLocalizedString(button.titleKey));
    kindButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    kindButton->setUniqueTextColor(kChooserTitleGrey);
    kindButton->setTopImageBottomText();
    // Stays transparent until animateKindButton() sets the alpha to 1.
    kindButton->setAlpha(0);
    // Copied out because `button` refers to an element of a local set that is gone by the time of
    // a tap.
    const std::int64_t kind = button.kind;
    kindButton->addTarget(this, [this, kind](UIControl*) { choose(kind); }, UIControlEventTouchUpInside);
    view()->addSubview(kindButton);
    // The order of this list must match the set, as showAnimation() pairs the two by index.
    kindButtons_.push_back(std::move(kindButton));
}

void PostChooseViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::Default);
}

void PostChooseViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);
}

// Needs a loaded view, since it dereferences the close button.
void PostChooseViewController::showAnimation() {
    auto spin = LayerSpringAnimation::animationWithKeyPath("transform.rotation");
    // Two full turns, so the icon comes to rest looking as it did at the start.
    spin->toValue = 4 * std::numbers::pi;
    spin->springBounciness = 6;
    spin->springSpeed = 2;
    LayerSpringAnimation::addToView(*closeBtn_, spin, "spin");
    const ButtonSet set = buttonSet(chooseType_, view()->frame().size.width);
    for (std::size_t index = 0; index < kindButtons_.size() && index < set.buttons.size(); ++index) {
        animateKindButton(*kindButtons_[index], set.buttons[index].fadeSeconds);
    }
}

void PostChooseViewController::animateKindButton(QVBtn& button, double fadeSeconds) {
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->fromValue = 0;
    fade->toValue = 1;
    fade->duration = fadeSeconds;
    button.layer().addAnimation(fade, "opacityAnimation");
    // The animation only covers the layer while it runs; the alpha beneath must be 1 or the button
    // would vanish again when the fade ends.
    button.setAlpha(1);

    auto scaleUp = LayerSpringAnimation::animationWithKeyPath("transform.scale");
    scaleUp->fromValue = 1.0;
    scaleUp->toValue = 1.2;
    scaleUp->springSpeed = kChooserScaleSpeed;
    // shared_from_this() requires the button to be owned by a shared_ptr. The weak copy lets a
    // button that is gone by the end of the growth skip the second half.
    scaleUp->completionBlock = [weak = std::weak_ptr(std::static_pointer_cast<QVBtn>(button.shared_from_this()))](bool) {
        const auto shown = weak.lock();
        if (!shown) {
            return;
        }
        auto scaleDown = LayerSpringAnimation::animationWithKeyPath("transform.scale");
        scaleDown->fromValue = 1.2;
        scaleDown->toValue = 1.0;
        scaleDown->springSpeed = kChooserScaleSpeed;
        LayerSpringAnimation::addToView(*shown, scaleDown, "scaleDownAnimation");
    };
    LayerSpringAnimation::addToView(button, scaleUp, "scaleupAnimation");
}

void PostChooseViewController::closeAction() { dismissViewControllerAnimated(true); }

void PostChooseViewController::choose(std::int64_t kind) {
    // Calling an empty std::function would throw, so a tap without a handle does nothing.
    if (chooseHandle_) {
        chooseHandle_(kind);
    }
}

}  // namespace quelto
