#pragma once
// The empty-list placeholder (a published component): a picture, a title, a description and a
// button
// over a table that has no rows, below the table's header, asked of its source and delegate each
// time the table reloads. While it shows, the table scrolls only when the delegate allows it.
//
// The table owns the view; the source and the delegate are plain pointers to the table's owner.

#include <memory>

#include "foundation/ObserverToken.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class EmptyDataSetDelegate;
class EmptyDataSetSource;
class UITableView;

class EmptyDataSetView : public UIView {
public:
    explicit EmptyDataSetView(CGRect frame);

    // A new, hidden placeholder over `tableView`, which keeps it.
    static EmptyDataSetView* attach(UITableView* tableView, EmptyDataSetSource* source,
                                    EmptyDataSetDelegate* delegate);

    UIImageView* imageView() const { return imageView_.get(); }
    UILabel* titleLabel() const { return titleLabel_.get(); }
    // Hidden when the source gives no description.
    UILabel* descriptionLabel() const { return descriptionLabel_.get(); }
    // Hidden when the source gives no button title.
    UIButton* button() const { return button_.get(); }

    // Asks the source and the delegate again; the table's reload calls it.
    void reloadEmptyDataSet();

private:
    bool tableIsEmpty() const;
    CGRect frameUnderHeader() const;
    void layoutButton(double width);

    UITableView* tableView_ = nullptr;
    EmptyDataSetSource* source_ = nullptr;
    EmptyDataSetDelegate* delegate_ = nullptr;
    ObserverToken reloading_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> descriptionLabel_;
    std::shared_ptr<UIButton> button_;
};

}  // namespace quelto
