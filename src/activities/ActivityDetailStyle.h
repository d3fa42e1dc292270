#pragma once
// What the activity's pages draw alike: their colours, labels, the icon before a row's text,
// the arrow of a row that leads on, and the local time texts of wire times. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/CGGeometry.h"
#include "ui/NSAttributedString.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

class QVImageView;
class UIImage;
class UILabel;
class UIView;

class ActivityDetailStyle {
public:
    static constexpr UIColor kTextColor = UIColor::fromRGB(50, 50, 50);
    static constexpr UIColor kDarkGrey = UIColor::fromRGB(143, 143, 148);
    static constexpr UIColor kLightGrey = UIColor::fromRGB(199, 199, 204);
    static constexpr UIColor kHairlineColor = UIColor::fromRGB(204, 204, 204);
    static constexpr UIColor kPageGrey = UIColor::fromRGB(242, 242, 242);
    static constexpr UIColor kOrange = UIColor::fromRGB(241, 122, 93);
    static constexpr UIColor kPressedOrange = UIColor::fromRGB(239, 102, 72);
    // The status row and the comment entry.
    static constexpr UIColor kMutedText = UIColor::fromRGB(119, 132, 133);
    static constexpr double kHairline = 0.5;
    static constexpr double kIconSide = 18;

    static std::shared_ptr<UILabel> label(CGRect frame, const UIFont& font, const UIColor& colour, UIView* parent);
    // The named picture of the resources redrawn at `size`.
    static std::shared_ptr<UIImage> picture(const char* name, CGSize size);
    // The picture `name` (a square of `side`, 18 pt unless given, standing `lowered` points
    // below the line), a space, then `text`.
    static NSAttributedString iconText(const char* name, double lowered, const std::string& text, const UIFont& font,
                                       const UIColor& colour, double side = kIconSide);
    // The arrow of a row that leads on.
    static std::shared_ptr<QVImageView> generateArrowImageView(CGRect frame, UIView* parent);
    // A wire time as local "yyyy-MM-dd HH:mm"; empty when there is none or it does not read.
    static std::string localTime(const std::optional<std::string>& wireTime);
};

}  // namespace quelto
