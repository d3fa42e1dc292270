#pragma once
// The system alert: a title, a message, a cancel button and other buttons, optionally a text
// field. A shown alert is kept by the platform until it is dismissed; tests find it among
// visibleAlerts() and press its buttons. The delegate is a plain pointer; its owner keeps it
// until the alert is gone, as on the platform.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelto {

class UIAlertViewDelegate;
class UITextField;

enum class UIAlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class UIAlertView : public std::enable_shared_from_this<UIAlertView> {
public:
    UIAlertView(std::string title, std::string message, UIAlertViewDelegate* delegate,
                std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    ~UIAlertView();

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    // What the alert is for, for the screen reader, where it shows neither title nor message.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    UIAlertViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIAlertViewDelegate* delegate) { delegate_ = delegate; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    UIAlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(UIAlertViewStyle style);
    // The text fields of the input styles, or none.
    UITextField* textFieldAtIndex(std::size_t index) const;

    std::size_t numberOfButtons() const { return buttons_.size(); }
    std::string buttonTitleAtIndex(std::size_t index) const;
    std::optional<std::size_t> cancelButtonIndex() const { return cancelIndex_; }
    std::size_t addButtonWithTitle(std::string title);

    void show();
    bool isVisible() const;
    void dismissWithClickedButtonIndex(std::size_t index, bool animated);

    // A tap on a button: the delegate hears the click, then the alert goes.
    bool tapButtonAtIndex(std::size_t index);
    // The system cancels the alert (another app came forward).
    void cancel();

    // The alerts on show in the current application context, oldest first.
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();

private:
    std::string title_;
    std::string message_;
    std::string accessibilityLabel_;
    UIAlertViewDelegate* delegate_;
    std::vector<std::string> buttons_;
    std::optional<std::size_t> cancelIndex_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
    UIAlertViewStyle style_ = UIAlertViewStyle::Default;
    int tag_ = 0;
};

}  // namespace quelto
