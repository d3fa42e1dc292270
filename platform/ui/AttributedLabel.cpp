/*
 * Shows styled text with links and turns taps and long presses into delegate calls. New text comes
 * in through setSource, which rebuilds links_ from the text's link runs and the detector's
 * matches; addLinkToURL and addLinkToPhoneNumber append to that list. show then lays the link
 * attributes over a copy of source_ and hands it to UILabel. For touches, linkAtPoint maps a point
 * to a character and the character to a link. Set the text before adding links by hand, since new
 * text clears the list.
 */
#include "ui/AttributedLabel.h"

#include <algorithm>

#include "ui/AttributedLabelDelegate.h"
#include "ui/UILongPressGestureRecognizer.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"

namespace quelto {

AttributedLabel::AttributedLabel(CGRect frame)
    : UILabel(frame),
      tap_(std::make_shared<UITapGestureRecognizer>()),
      longPress_(std::make_shared<UILongPressGestureRecognizer>()) {
    setUserInteractionEnabled(true);
    linkAttributes_.underlineStyle = NSUnderlineStyleSingle;
    linkAttributes_.foregroundColor = UIColor::blueColor();
    tap_->addTarget(this, &AttributedLabel::tapped);
    // Just the tap recognizer gets this delegate, so taps are filtered to links while a long press
    // is heard anywhere on the label.
    tap_->setDelegate(this);
    longPress_->addTarget(this, &AttributedLabel::pressed);
    addGestureRecognizer(tap_);
    addGestureRecognizer(longPress_);
}

CGSize AttributedLabel::sizeThatFitsAttributedString(const NSAttributedString& text, CGSize size,
                                                     int numberOfLines) {
    const NSStringDrawing::Layout layout{
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
        NSLineBreakMode::ByWordWrapping, numberOfLines};
    return NSStringDrawing::boundingRectWithSize(text, size, UIFont(), layout).size;
}

void AttributedLabel::setLinkAttributes(const TextAttributes& attributes) {
    linkAttributes_ = attributes;
    show();
}

void AttributedLabel::setText(std::string text) { setSource(NSAttributedString(std::move(text))); }

void AttributedLabel::setAttributedText(std::optional<NSAttributedString> text) {
    setSource(text ? std::move(*text) : NSAttributedString());
}

void AttributedLabel::setSource(NSAttributedString text) {
    source_ = std::move(text);
    links_.clear();
    for (const auto& [range, attributes] : source_.runs()) {
        if (attributes.link) {
            links_.push_back({NSTextCheckingTypeLink, range, *attributes.link, {}});
        }
    }
    if (checkingTypes_ != 0) {
        for (auto& found : NSDataDetector(checkingTypes_).matchesInString(source_.string())) {
            addLink(std::move(found));
        }
    }
    show();
}

void AttributedLabel::addLinkToURL(std::string url, NSRange range) {
    addLink({NSTextCheckingTypeLink, range, std::move(url), {}});
    show();
}

void AttributedLabel::addLinkToPhoneNumber(std::string phoneNumber, NSRange range) {
    addLink({NSTextCheckingTypePhoneNumber, range, {}, std::move(phoneNumber)});
    show();
}

void AttributedLabel::addLink(NSTextCheckingResult link) {
    // A range must start inside the text and cover something: in a text of 10 characters location
    // 9 is taken and 10 is dropped. Callers redraw with show afterwards.
    if (link.range.location < source_.length() && link.range.length > 0) {
        links_.push_back(std::move(link));
    }
}

void AttributedLabel::show() {
    if (source_.length() == 0) {
        // The base class is called by name here and below; this class's own setters would go back
        // through setSource and show without end.
        UILabel::setText("");
        return;
    }
    // source_ itself never gets the link attributes, so setLinkAttributes can lay on changed ones
    // without remains of the old.
    NSAttributedString shown = source_.copyWithRoomForRuns(links_.size());
    for (const auto& link : links_) {
        shown.addAttributes(linkAttributes_, link.range);
    }
    UILabel::setAttributedText(std::move(shown));
}

std::optional<NSTextCheckingResult> AttributedLabel::linkAtPoint(CGPoint point) const {
    const std::optional<std::size_t> index = characterIndexAtPoint(point);
    if (!index) {
        return std::nullopt;
    }
    // The link added last is on top, as its attributes are.
    const auto found = std::find_if(links_.rbegin(), links_.rend(), [&](const auto& link) {
        // The end is exclusive: a link at location 3 with length 4 covers characters 3 to 6.
        return *index >= link.range.location && *index < link.range.end();
    });
    return found == links_.rend() ? std::nullopt : std::optional(*found);
}

bool AttributedLabel::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* /*recognizer*/, UITouch* touch) {
    return linkAtPoint(touch->locationInView(this)).has_value();
}

void AttributedLabel::tapped(UITapGestureRecognizer* recognizer) {
    // The link is a copy, so its strings stay valid if the delegate sets new text during the call.
    const auto link = linkAtPoint(recognizer->locationInView(this));
    if (!link || !delegate_) {
        return;
    }
    if (link->resultType == NSTextCheckingTypePhoneNumber) {
        delegate_->attributedLabelDidSelectLinkWithPhoneNumber(this, link->phoneNumber);
    } else {
        delegate_->attributedLabelDidSelectLinkWithURL(this, link->URL);
    }
}

void AttributedLabel::pressed(UILongPressGestureRecognizer* recognizer) {
    // The recognizer reports again as the finger moves and lifts; acting on Began alone gives one
    // call per press.
    if (recognizer->state() != UIGestureRecognizerState::Began || !delegate_) {
        return;
    }
    const CGPoint point = recognizer->locationInView(this);
    const auto link = linkAtPoint(point);
    if (!link) {
        delegate_->attributedLabelDidLongPressAtPoint(this, point);
    } else if (link->resultType == NSTextCheckingTypePhoneNumber) {
        delegate_->attributedLabelDidLongPressLinkWithPhoneNumberAtPoint(this, link->phoneNumber, point);
    } else {
        delegate_->attributedLabelDidLongPressLinkWithURLAtPoint(this, link->URL, point);
    }
}

}  // namespace quelto
