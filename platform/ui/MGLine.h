#pragma once
// A line of the box-and-line layout (a published component): a row with left, middle and
// right groups of items, each item a view or a text (shown in a label in that side's font and
// colour), with insets, optional top and bottom borders, margins the stacking box keeps around
// it, and a tap handler. The left items stand from the left inset, the right ones end at the
// right inset, the middle ones are centred on the line or stand just left of the right items.
// Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIView.h"

namespace quelto {

class UITapGestureRecognizer;

class MGLine : public UIView {
public:
    using Item = std::variant<std::string, std::shared_ptr<UIView>>;
    using Items = std::vector<Item>;
    enum class MiddleAlignment { Center, Right };

    // Space between two items of a group.
    static constexpr double kItemSpacing = 6;

    explicit MGLine(CGSize size);

    void setLeftItems(Items items);
    void setMiddleItems(Items items);
    void setRightItems(Items items);
    // The views showing each group, in order (labels for texts); made at the next layout.
    const std::vector<std::shared_ptr<UIView>>& leftViews() { return shownViews(Side::Left); }
    const std::vector<std::shared_ptr<UIView>>& middleViews() { return shownViews(Side::Middle); }
    const std::vector<std::shared_ptr<UIView>>& rightViews() { return shownViews(Side::Right); }

    void setFont(const UIFont& font);
    void setMiddleFont(const UIFont& font);
    void setRightFont(const UIFont& font);
    void setTextColor(const UIColor& color);
    void setMiddleTextColor(const UIColor& color);
    void setRightTextColor(const UIColor& color);
    void setMiddleItemsAlignment(MiddleAlignment alignment);

    double leftPadding() const { return leftPadding_; }
    void setLeftPadding(double padding);
    double rightPadding() const { return rightPadding_; }
    void setRightPadding(double padding);

    // A border of `height` in `color`; a height of 0 takes it away.
    void setTopBorder(const UIColor& color, double height);
    void setBottomBorder(const UIColor& color, double height);
    UIView* topBorder() const { return topBorder_.get(); }
    UIView* bottomBorder() const { return bottomBorder_.get(); }

    // Space the stacking box leaves above and below the line.
    double topMargin() const { return topMargin_; }
    void setTopMargin(double margin) { topMargin_ = margin; }
    double bottomMargin() const { return bottomMargin_; }
    void setBottomMargin(double margin) { bottomMargin_ = margin; }

    // A tap anywhere on the line not taken by a control runs `handler`; none makes it inert.
    void setOnTap(std::function<void()> handler);
    bool hasTapHandler() const { return static_cast<bool>(onTap_); }
    // A tap through the line's recogniser; false when the line has no handler.
    bool tap();

    void layoutSubviews() override;

private:
    enum class Side { Left, Middle, Right };
    struct Group {
        Items items;
        std::vector<std::shared_ptr<UIView>> views;
        std::optional<UIFont> font;
        std::optional<UIColor> textColor;
    };

    Group& group(Side side);
    const std::vector<std::shared_ptr<UIView>>& shownViews(Side side);
    void setItems(Side side, Items items);
    void setGroupLook(Side side, std::optional<UIFont> font, std::optional<UIColor> color);
    // Makes each group's views from its items when they changed.
    void makeViews();
    // Places `views` from `x` to the right, centred vertically; gives the x after them.
    double placeFrom(double x, const std::vector<std::shared_ptr<UIView>>& views);
    static double widthOf(const std::vector<std::shared_ptr<UIView>>& views);
    std::shared_ptr<UIView> setBorder(std::shared_ptr<UIView> border, const UIColor& color, double height);

    Group left_;
    Group middle_;
    Group right_;
    bool viewsStale_ = false;
    MiddleAlignment middleAlignment_ = MiddleAlignment::Center;
    double leftPadding_ = 0;
    double rightPadding_ = 0;
    double topMargin_ = 0;
    double bottomMargin_ = 0;
    std::shared_ptr<UIView> topBorder_;
    std::shared_ptr<UIView> bottomBorder_;
    std::function<void()> onTap_;
    std::shared_ptr<UITapGestureRecognizer> tapRecognizer_;
};

}  // namespace quelto
