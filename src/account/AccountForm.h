#pragma once
// The pieces the account screens share: the length limit of their fields and their buttons
// that turn orange when their action is possible.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/RestRule.h"
#include "foundation/NSRange.h"
#include "ui/CGGeometry.h"

namespace quelto {

class AttributedLabel;
class QVBaseViewController;
class QVBtn;
class QVTextField;
class UIButton;
class UIColor;
class UIView;
class UIViewController;
class UITextField;
class UITextFieldDelegate;

class AccountForm {
public:
    // The side margin of the sign-up and reset screens, and the distance from one row's top to
    // the next one's.
    static constexpr double kSideMargin = 15;
    static constexpr double kRowStep = 52;
    // Whether an edit leaves the field within `limit` UTF-16 units. A change with a line break
    // always goes through, as the platform's paste does; so does a deletion, which must be able
    // to shorten a text that came in that way.
    static bool acceptsChange(const UITextField& field, NSRange range, const std::string& replacement,
                              std::size_t limit);
    // Orange while its action is possible, light grey while not.
    static void setButtonActive(UIButton& button, bool active);
    // The first row's top: lower on taller phones.
    static double firstRowTop();
    // A grey 15 pt field with the placeholder of `placeholderKey`, added to `view`.
    static void setupField(UITextField& field, CGRect frame, const std::string& placeholderKey,
                           UITextFieldDelegate* delegate, UIView& view);
    // A white-titled, rounded, light-grey button with the title of `titleKey`, added to `view`.
    static std::shared_ptr<QVBtn> insertButton(CGRect frame, const std::string& titleKey, double fontSize,
                                               UIView& view);
    // A weak handle of a screen, for the completions of its requests.
    template <class Screen>
    static std::weak_ptr<Screen> weakScreen(Screen* screen) {
        return std::static_pointer_cast<Screen>(screen->shared_from_this());
    }
    // What a code request of one flow shows: its waiting text, and the one refusal it names.
    struct CodeRequest {
        std::uint32_t scope;
        std::string waitingKey;
        std::int32_t namedRefusal;
        std::string namedRefusalKey;
        std::string failedKey;
    };
    static const CodeRequest kSignUpCode;
    static const CodeRequest kResetCode;
    // Shows the waiting label over `button` (hidden meanwhile) and asks for an SMS code for
    // `account`; `onSent` runs on success, a toast tells a failure.
    static void requestCode(QVBaseViewController& screen, UIButton& button, const std::string& account,
                            const CodeRequest& kind, std::function<void()> onSent);
    // The waiting label over `button`, in its title font; the button is hidden while it shows.
    static void showProgressOver(QVBaseViewController& screen, UIButton& button, const std::string& key);
    static void hideProgressOver(QVBaseViewController& screen, UIButton& button);
    // The agreement sentence, 14 pt, as many lines as it needs in `width`; its part naming the
    // agreement is a link to the privacy page, without underline.
    static std::shared_ptr<AttributedLabel> insertAgreementLabel(CGPoint origin, double width,
                                                                 const UIColor& textColor,
                                                                 const UIColor& linkColor,
                                                                 const UIColor& pressedLinkColor,
                                                                 UIView& view);
    // The show-password toggle, 180 x 42 pt: a check picture left of its grey title.
    static std::shared_ptr<QVBtn> insertShowPasswordButton(CGRect frame, UIView& view);
    // Flips the toggle; the fields are masked exactly while it is not selected.
    static void toggleShowPassword(QVBtn& button, std::initializer_list<QVTextField*> fields);
    // Shows or hides the navigation bar of the stack holding `screen`, if any.
    static void setNavigationBarShown(UIViewController& screen, bool shown, bool animated);
    // A tap anywhere on `view` that no control takes ends editing.
    static void endEditingOnTap(UIView& view);
    // Tells a refused or failed account request: "REGISTER_ALERT_CODE_ERROR" when the server
    // named a wrong or expired SMS code, else the text of `otherKey`. A failed request is logged.
    static void showRefusal(const RestRule::Outcome& outcome, const std::string& otherKey);
    // A format key's text with its one integer argument.
    static std::string formatCount(const std::string& key, std::int32_t count);
};

}  // namespace quelto
