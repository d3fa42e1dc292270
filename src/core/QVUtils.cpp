/*
 * Builds and attaches the app's common views, taps and hairlines, shows toasts and finds the
 * screen in front. The builders end in one helper that attaches the new view when there is a
 * parent, and the tap and line operations share a helper each in the same way. Toasts go through
 * showAlertInView, which drops those of an ended sign-in; showAlert first finds the view to put
 * them on. The two topMostController overloads work as a pair: one takes a step, the other repeats
 * it until no step is left.
 */
#include "core/QVUtils.h"

#include <mutex>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "services/Reachability.h"
#include "ui/ToastView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// Keeps the concrete type, so a builder can return what it made without a cast. Without a parent
// the view comes back unattached and the caller's pointer is what keeps it alive.
template <class View>
std::shared_ptr<View> insert(std::shared_ptr<View> view, UIView* parent) {
    if (parent) {
        parent->addSubview(view);
    }
    return view;
}

// The recognizer is returned even when `view` is null, so a caller can attach it later. `target`
// is a bare address: nothing here keeps the object behind it alive.
std::shared_ptr<UITapGestureRecognizer> addTap(const void* target, UIGestureRecognizer::Action action, UIView* view,
                                               int taps) {
    auto recognizer = std::make_shared<UITapGestureRecognizer>();
    recognizer->numberOfTapsRequired = taps;
    recognizer->addTarget(target, std::move(action));
    if (view) {
        view->addGestureRecognizer(recognizer);
    }
    return recognizer;
}

// The line's width is read from the view once, here, and nothing in this helper follows a later
// resize; call it when the view has its final frame.
void insertLineLayer(UIView* view, double y, double lineWidth, const UIColor& lineColor) {
    if (!view) {
        return;
    }
    auto line = CALayer::layer();
    line->frame = CGRectMake(0, y, view->frame().size.width, lineWidth);
    line->backgroundColor = lineColor;
    view->layer().addSublayer(std::move(line));
}

}  // namespace

std::shared_ptr<QVBaseView> QVUtils::insertView(CGRect frame, UIView* view) {
    return insert(std::make_shared<QVBaseView>(frame), view);
}

std::shared_ptr<UILabel> QVUtils::insertLabel(CGRect frame, const std::string& title, UIView* view) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(title);
    return insert(std::move(label), view);
}

std::shared_ptr<QVBaseView> QVUtils::insertSPLine(CGRect frame, const UIColor& color, UIView* view) {
    auto line = insertView(frame, view);
    line->setBackgroundColor(color);
    return line;
}

void QVUtils::markRedPoint(UIView& point, const std::string& what) {
    point.setAccessibilityLabel(what + NSLocalizedString("CHAT_NEW_POINT"));
    // This replaces whatever traits the point had, unlike addRowTapTarget, which adds to them.
    point.setAccessibilityTraits(UIAccessibilityTraitLitPoint);
}

std::shared_ptr<UITextField> QVUtils::insertTextField(CGRect frame, const std::string& text, const std::string& tip,
                                                      UIView* view) {
    auto field = std::make_shared<UITextField>(frame);
    field->setText(text);
    field->setTextColor(UIColor::blackColor());
    field->setPlaceholder(tip);
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setTintColor(UIColor::darkGrayColor());
    return insert(std::move(field), view);
}

std::shared_ptr<UITextView> QVUtils::insertTextView(CGRect frame, const std::string& text, UIView* view) {
    auto textView = insert(std::make_shared<UITextView>(frame), view);
    textView->setText(text);
    return textView;
}

std::shared_ptr<QVBtn> QVUtils::insertTextBtn(CGRect frame, const std::string& title, UIView* view) {
    auto button = std::make_shared<QVBtn>(frame);
    button->setUniqueText(title);
    return insert(std::move(button), view);
}

std::shared_ptr<QVRedPointBtn> QVUtils::insertRedPointBtn(CGRect frame, const std::string& title, UIView* view) {
    auto button = std::make_shared<QVRedPointBtn>(frame);
    button->setUniqueText(title);
    return insert(std::move(button), view);
}

std::shared_ptr<QVBtn> QVUtils::insertBgImgBtn(CGRect frame, const std::shared_ptr<UIImage>& image, UIView* view) {
    // The button is already in its parent when it gets its picture; the empty title goes through
    // insertTextBtn so that both kinds of button are made in one place.
    auto button = insertTextBtn(frame, "", view);
    button->setUniqueBGImage(image);
    return button;
}

std::shared_ptr<QVBtn> QVUtils::insertBackBtn(CGRect frame, UIView* view) {
    auto button = insertBgImgBtn(frame, UIImage::imageNamed("nav_icon_back_default"), view);
    nameBackButton(*button);
    return button;
}

void QVUtils::nameBackButton(UIView& button) { button.setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_BACK")); }

std::shared_ptr<UITableView> QVUtils::insertTBView(CGRect frame, UIView* view) {
    return insertTBView(frame, UITableViewStyle::Plain, view);
}

std::shared_ptr<UITableView> QVUtils::insertTBView(CGRect frame, UITableViewStyle style, UIView* view) {
    return insert(std::make_shared<UITableView>(frame, style), view);
}

std::shared_ptr<QVImageView> QVUtils::insertImgView(CGRect frame, const std::shared_ptr<UIImage>& image, UIView* view) {
    auto imageView = std::make_shared<QVImageView>(frame);
    imageView->setImage(image);
    return insert(std::move(imageView), view);
}

std::shared_ptr<UITapGestureRecognizer> QVUtils::addTapGestureTarget(const void* target,
                                                                     UIGestureRecognizer::Action action, UIView* view) {
    return addTap(target, std::move(action), view, 1);
}

std::shared_ptr<UITapGestureRecognizer> QVUtils::addRowTapTarget(const void* target, UIGestureRecognizer::Action action,
                                                                 UIView* row) {
    // The button trait is added to the row's own with OR, so traits set earlier survive. `row` is
    // used directly and must not be null, while the other tap operations accept a null view.
    row->setAccessibilityTraits(row->accessibilityTraits() | UIAccessibilityTraitButton);
    return addTapGestureTarget(target, std::move(action), row);
}

std::shared_ptr<UITapGestureRecognizer> QVUtils::addDoubleTapGestureTarget(const void* target,
                                                                           UIGestureRecognizer::Action action,
                                                                           UIView* view) {
    return addTap(target, std::move(action), view, 2);
}

void QVUtils::insertTopLayerToView(UIView* view, double lineWidth, const UIColor& lineColor) {
    insertLineLayer(view, 0, lineWidth, lineColor);
}

void QVUtils::insertBottomLayerToView(UIView* view, double lineWidth, const UIColor& lineColor) {
    // The line sits inside the bottom edge: a view 44 high with a 0.5 line gets y = 43.5. The null
    // test is needed here too, because this argument is worked out before insertLineLayer makes
    // its own check.
    insertLineLayer(view, view ? view->frame().size.height - lineWidth : 0, lineWidth, lineColor);
}

TextAttributes QVUtils::getLableLinkAttributes() {
    TextAttributes attributes;
    attributes.underlineStyle = NSUnderlineStyleNone;
    attributes.foregroundColor = UIColor::fromRGB(17, 134, 233);
    return attributes;
}

TextAttributes QVUtils::getLableActiveLinkAttributes() {
    // Starting from the plain link style keeps the two alike in all but colour, so a change to the
    // underline there reaches the pressed state as well.
    TextAttributes attributes = getLableLinkAttributes();
    attributes.foregroundColor = UIColor::fromRGB(87, 109, 130);
    return attributes;
}

void QVUtils::showAlert(const std::optional<std::string>& title, const std::string& message) {
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* controller = window ? window->rootViewController() : nullptr;
    // A presented screen covers the one that presented it, so the toast goes on the last of the
    // chain. Navigation controllers are not entered here, unlike in topMostController: the toast
    // lands on the container's own view.
    while (controller && controller->presentedViewController()) {
        controller = controller->presentedViewController();
    }
    if (!controller) {
        debugLog("no screen to show the toast on");
        return;
    }
    showAlertInView(title, message, controller->view());
}

void QVUtils::showAlertInView(const std::optional<std::string>& title, const std::string& message, UIView* view) {
    // The check sits here and not in showAlert, so toasts aimed at a given view are held back too.
    // The log line shows the message, or the title when the message is empty.
    if (SignInSession().hasEnded()) {
        debugLog("toast \"", message.empty() ? title.value_or("") : message,
                 "\" not shown: asked for by a sign-in that has ended");
        return;
    }
    ToastView::showInView(view, title, message);
}

bool QVUtils::checkNetWorkEnable(bool showAlert) {
    if (Reachability::sharedInstance().isReachable()) {
        return true;
    }
    if (showAlert) {
        // The check may run on any thread but toasts belong to the main one, so the toast is
        // queued and the caller gets false without waiting for it.
        DispatchQueue::main().async([] { QVUtils::showAlert(std::nullopt, NSLocalizedString("ALERT_NO_NETWORK")); });
    }
    return false;
}

// One step towards the front: along the presented screens, then into a navigation controller's
// visible one. Null means that no step was possible, either because `controller` is null or
// because it is in front already; the overload without arguments relies on this to end its loop.
UIViewController* QVUtils::topMostController(UIViewController* controller) {
    if (!controller) {
        return nullptr;
    }
    UIViewController* top = controller;
    // The second test stops the climb at a controller that names itself as presented, which would
    // otherwise loop for ever.
    while (top->presentedViewController() && top->presentedViewController() != top) {
        top = top->presentedViewController();
    }
    if (auto* navigation = dynamic_cast<UINavigationController*>(top); navigation && navigation->visibleViewController()) {
        top = navigation->visibleViewController();
    }
    return top == controller ? nullptr : top;
}

UIViewController* QVUtils::topMostController() {
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* current = window ? window->rootViewController() : nullptr;
    // A screen shown inside a navigation controller may present another, so one step is not
    // enough. If the root is a navigation controller that presents nothing and shows A, and A
    // presents a plain screen B, the steps give A, then B, then null, and B is returned. Without a
    // key window the result is null.
    while (UIViewController* next = topMostController(current)) {
        current = next;
    }
    return current;
}

ActionSheetTheme QVUtils::getQVActionSheetTheme() {
    // Fields not set below keep the default theme's values.
    ActionSheetTheme theme = ActionSheetTheme::defaultTheme();
    theme.backgroundStyle = ActionSheetStyle::Solid;
    theme.separatorStyle = ActionSheetStyle::Solid;
    theme.backgroundColor = UIColor::whiteColor();
    theme.separatorColor = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
    theme.normalButtonColor = UIColor::fromRGB(241, 122, 93);
    theme.destructiveButtonColor = UIColor::fromRGB(87, 109, 130);
    return theme;
}

}  // namespace quelto
