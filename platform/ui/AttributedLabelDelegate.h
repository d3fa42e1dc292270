#pragma once
// What a rich label tells its delegate of the touches on its links. Every call is optional.

#include <string>

#include "ui/CGGeometry.h"

namespace quelto {

class AttributedLabel;

class AttributedLabelDelegate {
public:
    virtual ~AttributedLabelDelegate() = default;
    virtual void attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/, const std::string& /*url*/) {}
    virtual void attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* /*label*/,
                                                             const std::string& /*phoneNumber*/) {}
    // A long press on a link or a phone number, at `point` in the label.
    virtual void attributedLabelDidLongPressLinkWithURLAtPoint(AttributedLabel* /*label*/, const std::string& /*url*/,
                                                               CGPoint /*point*/) {}
    virtual void attributedLabelDidLongPressLinkWithPhoneNumberAtPoint(AttributedLabel* /*label*/,
                                                                       const std::string& /*phoneNumber*/,
                                                                       CGPoint /*point*/) {}
    // A long press anywhere else on the label.
    virtual void attributedLabelDidLongPressAtPoint(AttributedLabel* /*label*/, CGPoint /*point*/) {}
};

}  // namespace quelto
