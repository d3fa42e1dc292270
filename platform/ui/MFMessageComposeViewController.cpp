/*
 * Lays out a text-message composer from plain views and passes the tapped button's result to the
 * delegate. The body can be set before or after the view loads: setBody stores it and calls
 * showBody, which waits for the label, and viewDidLoad calls showBody again once the label exists.
 * The two bar buttons share addBarButton and differ in title, position and result.
 */
#include "ui/MFMessageComposeViewController.h"

#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kComposerStatusBarHeight = 20;
constexpr double kComposerBarHeight = 44;
constexpr double kComposerBarButtonWidth = 60;
constexpr double kComposerMargin = 10;

// The device's one setting the composer reads, per application context.
struct TextMessagingSetting {
    bool canSendText = true;
};

}  // namespace

bool MFMessageComposeViewController::canSendText() {
    // The setting belongs to the application context, not to one composer, and is only reported:
    // neither viewDidLoad nor finish checks it.
    return AppContext::current().shared<TextMessagingSetting>().canSendText;
}

void MFMessageComposeViewController::setCanSendText(bool canSend) {
    AppContext::current().shared<TextMessagingSetting>().canSendText = canSend;
}

void MFMessageComposeViewController::setBody(std::string body) {
    body_ = std::move(body);
    showBody();
}

void MFMessageComposeViewController::showBody() {
    // No label before viewDidLoad; body_ keeps the text until then.
    if (!bodyLabel_) {
        return;
    }
    bodyLabel_->setText(body_);
    // The body reads from the top, as high as its lines.
    CGRect frame = bodyLabel_->frame();
    // The width stays fixed and the height is unbounded, so long text wraps and the label grows
    // downwards from its unchanged origin.
    frame.size.height = bodyLabel_->sizeThatFits(CGSizeMake(frame.size.width, CGFLOAT_MAX)).height;
    bodyLabel_->setFrame(frame);
}

void MFMessageComposeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    const double width = view()->bounds().size.width;
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, width, kComposerStatusBarHeight + kComposerBarHeight));
    bar->setBackgroundColor(UIColor::colorWithRed(0.97, 0.97, 0.97, 1));
    view()->addSubview(bar);
    // The title takes what the two buttons leave: on a view 320 wide it starts at 60 and is 200
    // wide, with Send at 260.
    auto title = std::make_shared<UILabel>(
        CGRectMake(kComposerBarButtonWidth, kComposerStatusBarHeight, width - 2 * kComposerBarButtonWidth, kComposerBarHeight));
    title->setText(NSLocalizedString("MESSAGE_COMPOSE_TITLE"));
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::Center);
    view()->addSubview(title);
    cancelButton_ = addBarButton(NSLocalizedString("MESSAGE_COMPOSE_CANCEL"), 0, MessageComposeResult::Cancelled);
    sendButton_ = addBarButton(NSLocalizedString("MESSAGE_COMPOSE_SEND"), width - kComposerBarButtonWidth,
                               MessageComposeResult::Sent);
    // 20 + 44 + 10 puts the body at 74, a margin below the bar.
    const double top = kComposerStatusBarHeight + kComposerBarHeight + kComposerMargin;
    bodyLabel_ = std::make_shared<UILabel>(CGRectMake(kComposerMargin, top, width - 2 * kComposerMargin, 0));
    // Zero means no limit on lines; the label starts with no height because showBody measures it.
    bodyLabel_->setNumberOfLines(0);
    bodyLabel_->setFont(UIFont::systemFontOfSize(16));
    view()->addSubview(bodyLabel_);
    showBody();
}

std::shared_ptr<UIButton> MFMessageComposeViewController::addBarButton(const std::string& title, double x,
                                                                      MessageComposeResult result) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(x, kComposerStatusBarHeight, kComposerBarButtonWidth, kComposerBarHeight));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(0, 0.48, 1, 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    button->addTarget(
        this, [this, result](UIControl*) { finish(result); }, UIControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
}

void MFMessageComposeViewController::finish(MessageComposeResult result) {
    // The lock keeps the delegate alive during the call. If it is already gone, a tap does nothing
    // and the composer stays up, since it doesn't dismiss itself.
    if (const auto delegate = delegate_.lock()) {
        delegate->messageComposeViewControllerDidFinishWithResult(this, result);
    }
}

}  // namespace quelto
