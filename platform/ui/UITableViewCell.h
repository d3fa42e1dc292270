#pragma once
// A row of a table view. Cells with a reuse identifier are kept by their table once they
// scroll away and handed out again by dequeueReusableCellWithIdentifier, after
// prepareForReuse.

#include <memory>
#include <optional>
#include <string>

#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

enum class UITableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class UITableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class UITableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class UITableViewCellEditingStyle { None, Delete, Insert };

class UITableViewCell : public UIView {
public:
    // The two lines of the subtitle style, in points.
    static constexpr double kSubtitleTextSize = 17;
    static constexpr double kSubtitleDetailSize = 12;

    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    UITableViewCellStyle style() const { return style_; }
    UIView* contentView() const { return contentView_.get(); }
    UILabel* textLabel() const { return textLabel_.get(); }
    UILabel* detailTextLabel() const { return detailTextLabel_.get(); }
    UIImageView* imageView() const { return imageView_.get(); }
    // The accessory's mark once laid out (none before, or for a cell without an accessory).
    const UILabel* accessoryMark() const { return accessoryMark_.get(); }

    UITableViewCellAccessoryType accessoryType = UITableViewCellAccessoryType::None;
    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyle::Default;

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool /*animated*/) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool /*animated*/) { highlighted_ = highlighted; }

    // Where the line under the cell starts and ends: the table's inset unless the cell sets its own.
    UIEdgeInsets separatorInset() const { return separatorInset_.value_or(tableSeparatorInset_); }
    void setSeparatorInset(UIEdgeInsets inset) { separatorInset_ = inset; }
    // Called by the table as the cell comes on show.
    void setTableSeparatorInset(UIEdgeInsets inset) { tableSeparatorInset_ = inset; }

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool /*animated*/) { editing_ = editing; }

    // The button that a swipe to the left reveals at the cell's right edge; the content moves
    // aside for it. None while it is not shown.
    UIButton* deleteConfirmationButton() const { return deleteButton_.get(); }
    // Called by the table: `confirm` runs when the button is tapped.
    virtual void showDeleteConfirmation(const std::string& title, UIControl::Action confirm);
    void hideDeleteConfirmation();

    // Called before the table hands the cell out again.
    virtual void prepareForReuse() {}
    void setFrame(CGRect frame) override;
    // The standard parts: the image at the left, the text after it, the detail text at the
    // right (Value1) and the accessory's mark at the right edge.
    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    UITableViewCellStyle style_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    // The disclosure arrow or check mark drawn for the accessory type.
    std::shared_ptr<UILabel> accessoryMark_;
    std::shared_ptr<UIButton> deleteButton_;
    std::optional<UIEdgeInsets> separatorInset_;
    UIEdgeInsets tableSeparatorInset_;
    bool selected_ = false;
    bool editing_ = false;
    bool highlighted_ = false;
};

}  // namespace quelto
