/*
 * Gives the account screens their shared controls and rules as static functions that keep no state
 * between calls. The insert functions build a control, add it to the view passed in and return it.
 * A code request hides its button behind a waiting text, asks the server, and ends the waiting
 * before it runs the success step or shows an alert. Its completion holds the screen weakly, so an
 * answer that comes after the screen is gone does nothing.
 */
#include "account/AccountForm.h"

#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "ui/AttributedLabel.h"
#include "ui/AttributedLabelDelegate.h"
#include "foundation/UTF16.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIColor.h"
#include "ui/UITextField.h"

#include "BaseUI-Kit/QVBaseViewController.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVTextField.h"
#include "people/QVSelfManager.h"
#include "settings/PrivacyViewController.h"
#include "core/QVUtils.h"

namespace quelto {

namespace {

constexpr const char* kPrivacyLink = "action://show-privacy";

// The agreement's link opens the privacy policy over the screen on top, the sign-up screen
// that shows the label. It keeps nothing, so one serves every label for the process.
class PrivacyLinkOpener : public AttributedLabelDelegate {
public:
    void attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/, const std::string& url) override {
        UIViewController* screen = QVUtils::topMostController();
        UINavigationController* navigation = screen ? screen->navigationController() : nullptr;
        if (url == kPrivacyLink && navigation) {
            navigation->pushViewController(std::make_shared<PrivacyViewController>(), true);
        }
    }
};

// Built on first use and kept until the process ends, so the bare pointer that labels are given as
// their delegate stays valid.
PrivacyLinkOpener& privacyLinkOpener() {
    static PrivacyLinkOpener opener;
    return opener;
}

}  // namespace

bool AccountForm::acceptsChange(const UITextField& field, NSRange range, const std::string& replacement,
                                std::size_t limit) {
    if (replacement.empty() || replacement.find('\n') != std::string::npos) {
        return true;
    }
    // The length is taken of the text as it would be after the edit, so replacing a selection in a
    // full field still works. With a limit of 6, pasting "67" behind "12345" gives 7 units and the
    // whole paste is refused, not cut. A character beyond U+FFFF counts as two.
    return UTF16::length(UTF16::replace(field.text(), range, replacement)) <= limit;
}

// Only the background picture changes: a grey button is not disabled here, so its action must
// check its own conditions.
void AccountForm::setButtonActive(UIButton& button, bool active) {
    const UIColor colour = active ? UIColor::fromRGB(241, 122, 93) : UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
    button.setBackgroundImage(QVUtils::createImageFromColor(colour), UIControlStateNormal);
}

double AccountForm::firstRowTop() {
    // 568 itself counts as tall: a 568 pt phone starts at 64 + 40 = 104, a 480 pt phone or any
    // iPad at 64 + 20 = 84.
    const bool compact = QVUtils::screenSize().height < 568 ||
                         UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    // The screen's view lies under the status and navigation bars; the content begins below them.
    constexpr double kBarsBottom = 64;
    return kBarsBottom + (compact ? 20 : 40);
}

void AccountForm::setupField(UITextField& field, CGRect frame, const std::string& placeholderKey,
                             UITextFieldDelegate* delegate, UIView& view) {
    field.setFrame(frame);
    field.setPlaceholder(NSLocalizedString(placeholderKey));
    field.setFont(UIFont::systemFontOfSize(15));
    field.setTextColor(UIColor::fromRGB(102, 102, 102));
    field.setBorderStyle(UITextBorderStyle::RoundedRect);
    field.setDelegate(delegate);
    // The field must already be owned by a shared_ptr; for one held by value, shared_from_this
    // would throw here.
    view.addSubview(field.shared_from_this());
}

std::shared_ptr<QVBtn> AccountForm::insertButton(CGRect frame, const std::string& titleKey, double fontSize,
                                                 UIView& view) {
    auto button = std::make_shared<QVBtn>(frame);
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(fontSize));
    button->layer().cornerRadius = 5;
    // Without clipping, the square background picture would cover the rounded corners.
    button->layer().masksToBounds = true;
    setButtonActive(*button, false);
    view.addSubview(button);
    return button;
}

void AccountForm::showProgressOver(QVBaseViewController& screen, UIButton& button, const std::string& key) {
    auto shared = std::static_pointer_cast<UIButton>(button.shared_from_this());
    screen.showProgressView(NSLocalizedString(key), button.titleLabel()->font(), &button,
                            [shared] { shared->setHidden(true); });
}

void AccountForm::hideProgressOver(QVBaseViewController& screen, UIButton& button) {
    auto shared = std::static_pointer_cast<UIButton>(button.shared_from_this());
    screen.hideProgressView([shared] { shared->setHidden(false); });
}

// Values follow the field order of CodeRequest. The refusal named here is an account that already
// exists.
const AccountForm::CodeRequest AccountForm::kSignUpCode{0, "REGISTER_ALERT_GET_VERIFY_CODE", 2000001,
                                                       "REGISTER_ALERT_ACCOUNT_EXIST",
                                                       "REGISTER_ALERT_GET_VERIFY_CODE_FAILED"};
// The reverse case of sign-up: the named refusal is an account that does not exist.
const AccountForm::CodeRequest AccountForm::kResetCode{1, "FORGET_ALERT_GET_VERIFY_CODE", 2000003,
                                                      "FORGET_ALERT_ACCOUNT_NOT_EXIST",
                                                      "FORGET_ALERT_GET_VERIFY_CODE_FAILED"};

void AccountForm::requestCode(QVBaseViewController& screen, UIButton& button, const std::string& account,
                              const CodeRequest& kind, std::function<void()> onSent) {
    showProgressOver(screen, button, kind.waitingKey);
    // `kind` and `onSent` are stored in the completion by value because the answer can arrive
    // after this call has returned, when a captured reference could be dead.
    QVSelfManager::sharedInstance().sendGetVerifyCodeCommandToServer(
        account, kind.scope,
        [weak = weakScreen(&screen), shared = std::static_pointer_cast<UIButton>(button.shared_from_this()),
         onSent = std::move(onSent), kind](bool success, std::int32_t code) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            hideProgressOver(*self, *shared);
            if (success) {
                onSent();
                return;
            }
            // For sign-up, code 2000001 gives the account-exists text, and another code, such as
            // 2000003, the general one.
            QVUtils::showAlert(std::nullopt,
                               NSLocalizedString(code == kind.namedRefusal ? kind.namedRefusalKey : kind.failedKey));
        });
}

std::shared_ptr<AttributedLabel> AccountForm::insertAgreementLabel(CGPoint origin, double width,
                                                                  const UIColor& textColor,
                                                                  const UIColor& linkColor,
                                                                  const UIColor& pressedLinkColor,
                                                                  UIView& view) {
    const std::string agreement = NSLocalizedString("REGISTER_PROTOCOL_LABLE");
    const UIFont font = UIFont::systemFontOfSize(14);
    const double height = QVUtils::computeTextSize(agreement, font, CGSizeMake(width, 1000)).height;
    auto label = std::make_shared<AttributedLabel>(CGRectMake(origin.x, origin.y, width, height));
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTextColor(textColor);
    TextAttributes link;
    link.underlineStyle = NSUnderlineStyleNone;
    link.foregroundColor = linkColor;
    label->setLinkAttributes(link);
    link.foregroundColor = pressedLinkColor;
    label->setActiveLinkAttributes(link);
    label->setText(agreement);
    const std::string linkText = NSLocalizedString("REGISTER_PROTOCOL_URL_LABLE");
    // The link text must occur word for word in the sentence, or the label shows without a link.
    // An empty one is ruled out because find would report it at 0.
    if (const std::size_t at = agreement.find(linkText); at != std::string::npos && !linkText.empty()) {
        // find counts bytes but the range counts UTF-16 units, so the prefix is measured again:
        // three Chinese characters before the link are 9 bytes in UTF-8 and 3 units.
        label->addLinkToURL(kPrivacyLink, NSRange{UTF16::length(std::string_view(agreement).substr(0, at)),
                                                  UTF16::length(linkText)});
    }
    label->setDelegate(&privacyLinkOpener());
    view.addSubview(label);
    return label;
}

// No handler is attached here, and the picture starts unchecked, so the caller's fields must start
// masked to agree with it.
std::shared_ptr<QVBtn> AccountForm::insertShowPasswordButton(CGRect frame, UIView& view) {
    auto button = std::make_shared<QVBtn>(frame);
    button->setImage(UIImage::imageNamed("btn_sel_default"), UIControlStateNormal);
    button->setImageWidth(20);
    button->setImageHeight(20);
    button->setLeftImageRightText();
    button->setTitle(NSLocalizedString("REGISTER_FILL_DISPLAY_PASSWORD"), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(0.78, 0.78, 0.80, 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
    view.addSubview(button);
    return button;
}

void AccountForm::toggleShowPassword(QVBtn& button, std::initializer_list<QVTextField*> fields) {
    // The first tap finds the button unselected, selects it and unmasks the fields. Each pointer
    // in `fields` must be non-null.
    const bool shown = !button.isSelected();
    button.setSelected(shown);
    button.setImage(UIImage::imageNamed(shown ? "btn_sel_select" : "btn_sel_default"), UIControlStateNormal);
    for (QVTextField* field : fields) {
        field->setSecureTextEntry(!shown);
    }
}

void AccountForm::setNavigationBarShown(UIViewController& screen, bool shown, bool animated) {
    if (UINavigationController* navigation = screen.navigationController()) {
        navigation->setNavigationBarHidden(!shown, animated);
    }
}

void AccountForm::endEditingOnTap(UIView& view) {
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The gesture is stored in the view, so the callback refers to the view without owning it; a
    // shared pointer would form a cycle that keeps the view alive.
    tap->addTarget(&view, [&view](UIGestureRecognizer*) { view.endEditing(true); });
    view.addGestureRecognizer(std::move(tap));
}

void AccountForm::showRefusal(const RestRule::Outcome& outcome, const std::string& otherKey) {
    if (outcome.httpFailure) {
        debugLog("Error: ", RestRule::describe(outcome));
    }
    // The server's code counts only if the request itself got through. Both ends are included:
    // 2000005 and 2000007 give the code-error text, 2000008 gives `otherKey`.
    const bool codeError = !outcome.httpFailure && outcome.code >= 2000005 && outcome.code <= 2000007;
    QVUtils::showAlert(std::nullopt, NSLocalizedString(codeError ? "REGISTER_ALERT_CODE_ERROR" : otherKey));
}

std::string AccountForm::formatCount(const std::string& key, std::int32_t count) {
    std::string text = NSLocalizedString(key);
    // Only the first "%d" is replaced, and a text without one comes back unchanged. "Wait %d s"
    // with 30 gives "Wait 30 s".
    if (const std::size_t at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(count));
    }
    return text;
}

}  // namespace quelto
