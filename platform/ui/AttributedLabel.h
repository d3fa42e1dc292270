#pragma once
// The rich label: a label whose links and detected phone numbers are drawn in the link
// attributes and answer touches. A tap on one reaches the delegate through the touch screen
// (a tap beside them goes on to what lies under the label); a long press reaches it with the
// link under the finger, if any. Links come from the styled text's link attribute, from
// detection (enabledTextCheckingTypes) and from addLinkToURL / addLinkToPhoneNumber.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/NSDataDetector.h"
#include "ui/UIGestureRecognizerDelegate.h"
#include "ui/UILabel.h"

namespace quelto {

class AttributedLabelDelegate;
class UILongPressGestureRecognizer;
class UITapGestureRecognizer;

class AttributedLabel : public UILabel, private UIGestureRecognizerDelegate {
public:
    explicit AttributedLabel(CGRect frame = CGRectZero);

    AttributedLabelDelegate* delegate() const { return delegate_; }
    void setDelegate(AttributedLabelDelegate* delegate) { delegate_ = delegate; }

    // What to detect in text set later (NSTextCheckingType bits; none by default).
    unsigned enabledTextCheckingTypes() const { return checkingTypes_; }
    void setEnabledTextCheckingTypes(unsigned types) { checkingTypes_ = types; }
    // How links look, and how a pressed one looks.
    const TextAttributes& linkAttributes() const { return linkAttributes_; }
    void setLinkAttributes(const TextAttributes& attributes);
    const TextAttributes& activeLinkAttributes() const { return activeLinkAttributes_; }
    void setActiveLinkAttributes(const TextAttributes& attributes) { activeLinkAttributes_ = attributes; }

    void setText(std::string text) override;
    void setAttributedText(std::optional<NSAttributedString> text) override;
    void addLinkToURL(std::string url, NSRange range);
    void addLinkToPhoneNumber(std::string phoneNumber, NSRange range);

    const std::vector<NSTextCheckingResult>& links() const { return links_; }
    // The link shown under `point` (in the label's coordinates).
    std::optional<NSTextCheckingResult> linkAtPoint(CGPoint point) const;

    UILongPressGestureRecognizer& longPressGestureRecognizer() const { return *longPress_; }

    // The size styled text takes in a rich label within `size` (CGFLOAT_MAX for no limit) on
    // at most `numberOfLines` lines (0: any number), without making a label; runs without a
    // font take the label's default. Safe on any thread.
    static CGSize sizeThatFitsAttributedString(const NSAttributedString& text, CGSize size,
                                               int numberOfLines);

private:
    void setSource(NSAttributedString text);
    void addLink(NSTextCheckingResult link);
    // The source text with the link attributes over the links.
    void show();
    void tapped(UITapGestureRecognizer* recognizer);
    void pressed(UILongPressGestureRecognizer* recognizer);
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) override;

    AttributedLabelDelegate* delegate_ = nullptr;
    unsigned checkingTypes_ = 0;
    TextAttributes linkAttributes_;
    TextAttributes activeLinkAttributes_;
    NSAttributedString source_;
    std::vector<NSTextCheckingResult> links_;
    std::shared_ptr<UITapGestureRecognizer> tap_;
    std::shared_ptr<UILongPressGestureRecognizer> longPress_;
};

}  // namespace quelto
