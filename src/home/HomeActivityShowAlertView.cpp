/*
 * Steps one line of text through a list of posts on a repeating timer. An update clears the old
 * views and tap recognizers, stores the list, builds the line and fires the timer; each tick moves
 * curIndex_ on and animates in the text of the post it lands on. A tap looks its post up by the
 * same index, so it gets the one whose text was set last.
 */
#include "home/HomeActivityShowAlertView.h"

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeCardColors.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kRadioSide = 14;
constexpr double kTickerMargin = 10;
constexpr double kTickerLineX = 34;
constexpr double kTickerTransitionSeconds = 1.2;

}  // namespace

HomeActivityShowAlertView::HomeActivityShowAlertView(CGRect frame) : HomeAreaCard(frame) {}

std::string HomeActivityShowAlertView::lineFor(const QVPublishAtom& atom) {
    const std::int32_t bits = atom.getAtomType();
    // Only the exact value 32 takes the title here: 33 also has bit 1 set and gives the text.
    if (bits == 32) {
        return atom.title.value_or("");
    }
    // The order decides for mixed posts: 3 gives its text, 6 the picture mark, and 8 falls through
    // to the title.
    if (bits & 1) {
        return atom.text_content.value_or("");
    }
    if (bits & 2) {
        return NSLocalizedString("HOME_PAGE_VIEW_ACTIVITY_IMAGE_SHOW");
    }
    if (bits & 4) {
        return NSLocalizedString("HOME_PAGE_VIEW_ACTIVITY_AUDIO_SHOW");
    }
    return atom.title.value_or("");
}

void HomeActivityShowAlertView::update(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    cleanSubView();
    showLable_.reset();
    // Walks a copy, because removing a recognizer changes the list being read. Left in place, the
    // old recognizers would add up and one tap would hand the post on several times.
    for (const auto& recognizer : std::vector(gestureRecognizers())) {
        removeGestureRecognizer(recognizer.get());
    }
    // activityArray_ keeps the previous list here; it is the reset showLable_ that stops
    // didMoveToWindow from starting the timer again.
    if (atoms.empty()) {
        stopShowAnimation();
        return;
    }
    activityArray_ = atoms;
    setupUI();
    startShowAnimation();
}

void HomeActivityShowAlertView::setupUI() {
    const CGSize size = bounds().size;
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { activityShowAction(); }, this);
    auto radio = QVUtils::insertImgView(
        CGRectMake(kTickerMargin, (size.height - kRadioSide) / 2, kRadioSide, kRadioSide),
        UIImage::imageNamed("home_radio"), this);
    radio->setContentMode(UIViewContentMode::ScaleToFill);

    const std::string buttonTitle = NSLocalizedString("HOME_PAGE_VIEW_ACTIVITY_SHOW");
    const UIFont buttonFont = UIFont::systemFontOfSize(12);
    // Measured without a limit, so the button is as wide as its title in the current language.
    const double titleWidth =
        QVUtils::computeTextSize(buttonTitle, buttonFont, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).width;
    auto button = QVUtils::insertTextBtn(
        CGRectMake(size.width - titleWidth - kTickerMargin, 0, titleWidth, size.height), buttonTitle, this);
    button->setTitleColor(HomeCardColors::kMidGrey, UIControlStateNormal);
    button->setTitleColor(HomeCardColors::kDarkGrey, UIControlStateHighlighted);
    button->titleLabel()->setFont(buttonFont);
    button->addTarget(this, &HomeActivityShowAlertView::activityShowAction, UIControlEventTouchUpInside);

    // The line ends one margin before the button: at width 320 with a title 48 wide it runs from
    // 34 to 252, and the button starts at 262.
    showLable_ = std::make_shared<CycleLabel>(
        CGRectMake(kTickerLineX, 0, size.width - kTickerLineX - 2 * kTickerMargin - titleWidth, size.height));
    showLable_->setTransitionDuration(kTickerTransitionSeconds);
    showLable_->setFont(UIFont::systemFontOfSize(14));
    showLable_->setTextColor(HomeCardColors::kDarkGrey);
    addSubview(showLable_);
    QVUtils::insertSPLine(CGRectMake(0, size.height - 0.5, size.width, 0.5), QVColors::kLightGrey, this);
}

void HomeActivityShowAlertView::scheduleShowTimer() {
    // Ends a timer that is still running, so two never step the same line.
    stopShowAnimation();
    // The card must already be owned by a shared_ptr, otherwise the weak pointer is empty and the
    // ticks do nothing.
    showTimer_ = Timer::scheduled(kShowInterval, true, [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<HomeActivityShowAlertView>(weak.lock())) {
            self->showAction();
        }
    });
}

void HomeActivityShowAlertView::startShowAnimation() {
    scheduleShowTimer();
    showTimer_->fire();
}

void HomeActivityShowAlertView::stopShowAnimation() {
    if (showTimer_) {
        showTimer_->invalidate();
        showTimer_.reset();
    }
}

void HomeActivityShowAlertView::didMoveToWindow() {
    if (!window()) {
        stopShowAnimation();
    } else if (showLable_ && !activityArray_.empty() && !showTimer_) {
        scheduleShowTimer();
    }
}

std::shared_ptr<QVPublishAtom> HomeActivityShowAlertView::shownAtom() const {
    if (activityArray_.empty()) {
        return nullptr;
    }
    const auto count = static_cast<std::int64_t>(activityArray_.size());
    // The modulo fits a count carried over from a longer list: 7 with three posts picks index 1.
    return activityArray_[static_cast<std::size_t>(curIndex_ % count)];
}

void HomeActivityShowAlertView::showAction() {
    // Steps before it looks up, so a new card with three posts shows indexes 1, 2, 0; with a
    // single post the same line slides in again.
    ++curIndex_;
    const std::shared_ptr<QVPublishAtom> atom = shownAtom();
    if (atom && showLable_) {
        showLable_->animateWithText(lineFor(*atom));
    }
}

void HomeActivityShowAlertView::activityShowAction() {
    showActivityDetail(shownAtom());
}

}  // namespace quelto
