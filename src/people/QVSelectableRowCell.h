#pragma once
// The row of the pickers that choose people or groups: a check mark at the left, a round
// avatar and a name. The row does not know what is chosen: its owner sets the mark after
// showing a record, and a reused row keeps its mark until then. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"
#include "ui/UIView.h"

namespace quelto {

class QVBaseView;
class QVImageView;
class UIImage;
class UIImageView;
class UILabel;

class QVSelectableRowCell : public QVTableViewCell {
public:
    static constexpr double kHeight = 52;

    UIImageView* checkImageView() const;
    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }

protected:
    // A row as wide as the table that shows it.
    QVSelectableRowCell(double width, const char* reuseIdentifier);
    ~QVSelectableRowCell() override;

    // Shows a record's name and the thumbnail of its avatar over `placeholder`.
    void showRow(const std::string& name, const std::optional<std::string>& avatarURL,
                 std::shared_ptr<UIImage> placeholder);
    // "btn_sel_select" or "btn_sel_default_no_mark".
    void showChosenMark(bool chosen);
    // "btn_select_item_disable": a record that cannot be chosen or left out.
    void showLockedMark();

private:
    void setupViews();
    void showMark(const char* name, UIAccessibilityTraits traits);

    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVImageView> checkImageView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nicknameLable_;
};

}  // namespace quelto
