#pragma once
// A button: a title, title colour, picture and background picture for each control state, shown
// by its title label and image view. A state without its own value shows the normal state's.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/NSAttributedString.h"
#include "ui/UIColor.h"
#include "ui/UIControl.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

enum class UIButtonType { Custom, System };
enum class UIControlContentHorizontalAlignment { Center, Left, Right, Fill };

class UIButton : public UIControl {
public:
    explicit UIButton(CGRect frame = CGRectZero);

    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    void setTitle(std::optional<std::string> title, unsigned state);
    void setAttributedTitle(std::optional<NSAttributedString> title, unsigned state);
    void setTitleColor(std::optional<UIColor> color, unsigned state);
    void setImage(std::shared_ptr<UIImage> image, unsigned state);
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);

    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<NSAttributedString> attributedTitleForState(unsigned state) const;
    std::optional<UIColor> titleColorForState(unsigned state) const;
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;

    // What the button shows in its current state.
    std::string currentTitle() const { return titleForState(state()).value_or(""); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    UILabel* titleLabel() const { return titleLabel_.get(); }
    UIImageView* imageView() const { return imageView_.get(); }

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);

    // Set, they give the picture its own area, the frame less the insets: the picture is centred
    // there and shrunk to fit it, while the title keeps the whole frame.
    const UIEdgeInsets& imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(UIEdgeInsets insets);

    // The picture and the title side by side, centred as a group (or aligned as set).
    void layoutSubviews() override;

protected:
    void stateDidChange() override;

private:
    template <class Value>
    using PerState = std::map<unsigned, Value>;

    template <class Value>
    static Value forState(const PerState<Value>& values, unsigned state);
    void showCurrentState();

    PerState<std::optional<std::string>> titles_;
    PerState<std::optional<NSAttributedString>> attributedTitles_;
    PerState<std::optional<UIColor>> titleColors_;
    PerState<std::shared_ptr<UIImage>> images_;
    PerState<std::shared_ptr<UIImage>> backgroundImages_;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::Center;
    UIEdgeInsets imageEdgeInsets_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
};

}  // namespace quelto
