/*
 * Builds a panel sized to its labels and takes it off its view when a timer fires or a tap comes.
 * showInView makes the toast, centres it in the given view and starts the timer; timer and tap
 * both end in dismiss.
 */
#include "ui/ToastView.h"

#include <chrono>

#include "ui/NSStringDrawing.h"

namespace quelto {

namespace {

constexpr double kWidth = 260;
constexpr double kMargin = 10;

std::shared_ptr<UILabel> makeLabel(const std::string& text, const UIFont& font, double y) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    // The text, font and line limit must be set by now, as the measured height depends on them.
    const CGSize size = label->sizeThatFits(CGSizeMake(kWidth - 2 * kMargin, CGFLOAT_MAX));
    label->setFrame(CGRectMake(kMargin, y, kWidth - 2 * kMargin, size.height));
    return label;
}

}  // namespace

ToastView::ToastView(std::optional<std::string> title, std::string message)
    : title_(std::move(title)), message_(std::move(message)) {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.45));
    layer().cornerRadius = 5;
    // With a title 18 high and a message 17 high, the message starts at 32 (10 + 18 + 4) and the
    // panel is 59 high (32 + 17 + 10).
    double y = kMargin;
    if (title_ && !title_->empty()) {
        titleLabel_ = makeLabel(*title_, UIFont::boldSystemFontOfSize(15), y);
        addSubview(titleLabel_);
        y = CGRectGetMaxY(titleLabel_->frame()) + 4;
    }
    messageLabel_ = makeLabel(message_, UIFont::systemFontOfSize(14), y);
    addSubview(messageLabel_);
    setFrame(CGRectMake(0, 0, kWidth, CGRectGetMaxY(messageLabel_->frame()) + kMargin));
}

ToastView::~ToastView() = default;

std::shared_ptr<ToastView> ToastView::showInView(UIView* view, std::optional<std::string> title, std::string message,
                                                 double duration) {
    auto toast = std::make_shared<ToastView>(std::move(title), std::move(message));
    // Without a view no timer starts and the default duration stays.
    if (!view) {
        return toast;
    }
    toast->duration_ = duration;
    const CGRect bounds = view->bounds();
    toast->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
    view->addSubview(toast);
    ToastView* raw = toast.get();
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(duration));
    // The toast owns the timer, so the callback holds a raw pointer; a shared one would let the
    // timer keep its own owner alive.
    toast->timer_ = Timer::scheduled(wait, false, [raw] { raw->dismiss(); });
    return toast;
}

void ToastView::tap() {
    if (superview()) {
        dismiss();
    }
}

void ToastView::dismiss() {
    if (timer_) {
        timer_->invalidate();
    }
    removeFromSuperview();
}

}  // namespace quelto
