#pragma once
// The app's utility operations: view builders, text measuring and limits, number checks,
// digests, display times, the shake, small pictures, MIME types, privacy questions, toasts,
// the network check, the top-most screen and the action-sheet theme. Class operations only.
//
// Builders make the view with the frame, add it as the last subview of the parent (when one is
// given) and return it; the parent owns it. Builders, text, picture, toast and screen
// operations run on the main thread; checkNetWorkEnable and the text measuring run anywhere.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The views it makes come complete, so a caller can hold one as any of its bases.
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "foundation/Clock.h"
#include "foundation/NSCalendar.h"
#include "ui/ActionSheetTheme.h"
#include "ui/CGGeometry.h"
#include "ui/TextAttributes.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UITableView.h"

namespace quelto {

class QVRedPointBtn;
class TextLayoutMemo;
class UIImage;
class UILabel;
class UITapGestureRecognizer;
class UITextField;
class UITextView;
class UIView;
class UIViewController;

class QVUtils {
public:
    // View builders.
    static std::shared_ptr<QVBaseView> insertView(CGRect frame, UIView* view);
    static std::shared_ptr<UILabel> insertLabel(CGRect frame, const std::string& title, UIView* view);
    static std::shared_ptr<QVBaseView> insertSPLine(CGRect frame, const UIColor& color, UIView* view);
    // Makes `point` a red point that lights while something new waits behind `what` (a row's or
    // a button's title): it reads out as "<what>有新内容", and the control or row holding it as new.
    static void markRedPoint(UIView& point, const std::string& what);
    static std::shared_ptr<UITextField> insertTextField(CGRect frame, const std::string& text, const std::string& tip,
                                                        UIView* view);
    static std::shared_ptr<UITextView> insertTextView(CGRect frame, const std::string& text, UIView* view);
    static std::shared_ptr<QVBtn> insertTextBtn(CGRect frame, const std::string& title, UIView* view);
    static std::shared_ptr<QVRedPointBtn> insertRedPointBtn(CGRect frame, const std::string& title, UIView* view);
    static std::shared_ptr<QVBtn> insertBgImgBtn(CGRect frame, const std::shared_ptr<UIImage>& image, UIView* view);
    // A title bar's back button: its picture ("nav_icon_back_default"), read out as "返回".
    static std::shared_ptr<QVBtn> insertBackBtn(CGRect frame, UIView* view);
    // Has a button that goes back read out as "返回", as the back button is.
    static void nameBackButton(UIView& button);
    static std::shared_ptr<UITableView> insertTBView(CGRect frame, UIView* view);
    static std::shared_ptr<UITableView> insertTBView(CGRect frame, UITableViewStyle style, UIView* view);
    static std::shared_ptr<QVImageView> insertImgView(CGRect frame, const std::shared_ptr<UIImage>& image, UIView* view);
    static std::shared_ptr<UITapGestureRecognizer> addTapGestureTarget(const void* target,
                                                                       UIGestureRecognizer::Action action, UIView* view);
    // A line drawn by hand that a tap opens something from (a list's entry): its tap, and the
    // button trait that tells the screen reader it acts as one, so it reads as a row.
    static std::shared_ptr<UITapGestureRecognizer> addRowTapTarget(const void* target, UIGestureRecognizer::Action action,
                                                                   UIView* row);
    static std::shared_ptr<UITapGestureRecognizer> addDoubleTapGestureTarget(const void* target,
                                                                             UIGestureRecognizer::Action action,
                                                                             UIView* view);
    static void insertTopLayerToView(UIView* view, double lineWidth, const UIColor& lineColor);
    static void insertBottomLayerToView(UIView* view, double lineWidth, const UIColor& lineColor);

    // Link styles of the rich label: plain and pressed.
    static TextAttributes getLableLinkAttributes();
    static TextAttributes getLableActiveLinkAttributes();

    // Text.
    static CGSize computeTextSize(const std::string& text, const UIFont& font, CGSize maxSize);
    // The same, the layout looked for in `kept` (TextLayoutMemo.h), which keeps it too.
    static CGSize computeTextSize(const std::string& text, const UIFont& font, CGSize maxSize,
                                  TextLayoutMemo& kept);
    static void limitTextField(std::int32_t maxLength, UITextField* field);
    static void limitTextFieldRemoveSpaces(std::int32_t maxLength, UITextField* field);
    static bool IsChinese(const std::string& text);

    // Checks.
    static bool isMobileNumber(const std::string& text);
    static bool isPhoneNumber(const std::string& text);
    // An http or https address with a host: the only links from outside text the app opens.
    static bool isWebAddress(const std::string& text);
    // The "tel://" address of a phone number as some text writes it: its digits, "+", "*" and
    // "#" only, so nothing else of the text reaches the address; none without a digit.
    static std::optional<std::string> telephoneURL(const std::string& number);

    // `text` without the `characters` around it: spaces and tabs, or with kWhiteSpace line ends too.
    static constexpr std::string_view kSpacesAndTabs = " \t";
    static constexpr std::string_view kWhiteSpace = " \t\r\n";
    static std::string trimmed(const std::string& text, std::string_view characters = kSpacesAndTabs);
    // `text` without any white space or line break of Unicode's around it (the ideographic
    // space of Chinese input too).
    static std::string trimmedWhiteSpace(const std::string& text);

    // MD5 digests as Base64 (24 characters). A file that cannot be read has no digest.
    static std::string stringMD5(const std::string& text);
    static std::optional<std::string> fileMD5(const std::filesystem::path& path);

    // Times.
    static std::string getDateString(Date date);
    // "09:05" and "06-14": each number in at least two digits.
    static std::string clockText(const NSDateComponents& when);
    static std::string monthDayText(const NSDateComponents& when);
    static std::string changeSecondsToMinute(std::int64_t milliseconds);
    static CGSize screenSize();

    // The shake of a refused input.
    static void shakeX(UIView* view);
    static void smallShakeX(UIView* view);
    static void shakeXWithOffset(double offset, double breakFactor, double duration, int maxShakes, UIView* view);

    // Pictures.
    static std::shared_ptr<UIImage> createImageFromColor(const UIColor& color);
    // A small named picture resized to one size is made once and shared: nobody may change it.
    static std::shared_ptr<UIImage> resizeImage(const std::shared_ptr<UIImage>& image, CGSize size);
    static std::shared_ptr<UIImage> CropSqureImage(const std::shared_ptr<UIImage>& image);
    static std::shared_ptr<UIImage> roundedRectImageFromImage(const std::shared_ptr<UIImage>& image, CGSize size,
                                                              float radius);
    static std::string getFileMIME(const std::filesystem::path& path);

    // Privacy questions.
    static void havePhotoPermission(std::function<void(bool)> handle);
    static void havePhotoPermissionWithoutDetermined(const std::function<void(bool)>& handle);
    static void haveCameraPermission(std::function<void(bool)> handle);
    static void haveCameraPermissionWithoutDetermined(const std::function<void(bool)>& handle);
    // Blocks until the system answers; never call it where the answer would have to run.
    static bool haveMicrophonePermission();

    // Toasts. A toast asked for by work of a sign-in that has ended (a request's completion
    // heard as cancelled) is not shown: it would tell whoever is signed in now of the last
    // user's work. Logged instead.
    static void showAlert(const std::optional<std::string>& title, const std::string& message);
    static void showAlertInView(const std::optional<std::string>& title, const std::string& message, UIView* view);

    // The network check before a request: whether the reachability monitor says the network is
    // reachable. When it is not and `showAlert` is set, the "ALERT_NO_NETWORK" toast is shown
    // from the main queue.
    static bool checkNetWorkEnable(bool showAlert);

    // Screens.
    static UIViewController* topMostController(UIViewController* controller);
    static UIViewController* topMostController();
    static ActionSheetTheme getQVActionSheetTheme();
};

}  // namespace quelto
