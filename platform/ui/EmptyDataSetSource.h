#pragma once
// What the empty-list view asks for its look. Every answer has a default: nothing.

#include <memory>
#include <optional>

#include "ui/NSAttributedString.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"

namespace quelto {

class UIScrollView;

class EmptyDataSetSource {
public:
    virtual ~EmptyDataSetSource() = default;

    virtual std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* /*scrollView*/) { return nullptr; }
    virtual std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
        return std::nullopt;
    }
    // A line or two under the title.
    virtual std::optional<NSAttributedString> descriptionForEmptyDataSet(UIScrollView* /*scrollView*/) {
        return std::nullopt;
    }
    virtual std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* /*scrollView*/) {
        return std::nullopt;
    }
    // Moves the image and title from the middle of the view: negative is upwards.
    virtual double verticalOffsetForEmptyDataSet(UIScrollView* /*scrollView*/) { return 0; }
    // The gap between the image and the title.
    virtual double spaceHeightForEmptyDataSet(UIScrollView* /*scrollView*/) { return 10; }
    // The title of a button under the texts in a control state; none: no button.
    virtual std::optional<NSAttributedString> buttonTitleForEmptyDataSetForState(UIScrollView* /*scrollView*/,
                                                                                 unsigned /*state*/) {
        return std::nullopt;
    }
};

}  // namespace quelto
