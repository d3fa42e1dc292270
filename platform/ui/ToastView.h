#pragma once
// A self-dismissing notice (a published component): a title (none allowed) and a message on a
// dark translucent panel, shown inside a view, gone after its time-out or at a tap. Its timer
// belongs to it, so a toast that goes early leaves nothing behind.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Timer.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class ToastView : public UIView {
public:
    static constexpr double kDefaultDuration = 2.0;

    ToastView(std::optional<std::string> title, std::string message);
    ~ToastView() override;

    // Adds a toast to `view`, hidden again after `duration` seconds on the clock.
    static std::shared_ptr<ToastView> showInView(UIView* view, std::optional<std::string> title, std::string message,
                                                 double duration = kDefaultDuration);

    const std::optional<std::string>& title() const { return title_; }
    const std::string& message() const { return message_; }
    double duration() const { return duration_; }
    // A tap anywhere on the toast.
    void tap();
    void dismiss();

private:
    std::optional<std::string> title_;
    std::string message_;
    double duration_ = kDefaultDuration;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace quelto
