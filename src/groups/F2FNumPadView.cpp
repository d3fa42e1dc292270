/*
 * Builds the pad once, in the constructor, from a table of tags read row by row; insertKey places
 * each key, dresses it and wires its tap. A tap passes the key's tag unchanged to the one callback
 * given at construction, so the pad keeps no typed digits itself and its owner decides what a tag
 * means.
 */
#include "groups/F2FNumPadView.h"

#include <string>

#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// Fills the bottom-left place, so the loop that inserts keys needs no special case for a gap in
// the table.
constexpr int kHiddenTag = -1;
// Row by row, left to right.
constexpr int kKeyTags[4][3] = {
    {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {kHiddenTag, 0, F2FNumPadView::kDeleteTag}};

}  // namespace

F2FNumPadView::F2FNumPadView(CGRect frame, double gap, std::function<void(int tag)> tapped)
    : QVBaseView(frame), gap_(gap), tapped_(std::move(tapped)) {
    setBackgroundColor(UIColor::whiteColor());
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            insertKey(column, row, kKeyTags[row][column]);
        }
    }
}

void F2FNumPadView::insertKey(int column, int row, int tag) {
    // Half of what a third of the width leaves beside a key. At a width of 375 it is 37.5 and the
    // step is 125, so the columns start at 37.5, 162.5 and 287.5; with a gap of 38 the rows start
    // at 38, 126, 214 and 302.
    const double margin = (frame().size.width / 3 - kKeySide) / 2;
    auto key =
        std::make_shared<UIButton>(CGRectMake(margin + (2 * margin + kKeySide) * column,
                                              gap_ + (gap_ + kKeySide) * row, kKeySide, kKeySide));
    key->setTag(tag);
    if (tag == kDeleteTag) {
        key->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
        key->setImage(
            QVUtils::resizeImage(UIImage::imageNamed("f2f_delete"), CGSizeMake(kKeySide, kKeySide)),
            UIControlStateNormal);
        key->setImage(QVUtils::resizeImage(UIImage::imageNamed("f2f_delete_press"),
                                           CGSizeMake(kKeySide, kKeySide)),
                      UIControlStateHighlighted);
    } else {
        key->setTitle(std::to_string(tag), UIControlStateNormal);
        key->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
        key->setTitleColor(QVColors::kAppGreen, UIControlStateNormal);
        key->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
        key->setBackgroundImage(QVUtils::createImageFromColor(UIColor::whiteColor()),
                                UIControlStateNormal);
        key->setBackgroundImage(QVUtils::createImageFromColor(QVColors::kAppGreen),
                                UIControlStateHighlighted);
        key->layer().borderWidth = 1;
        key->layer().borderColor = QVColors::kAppGreen;
        // Half the side turns the square into a circle, and masksToBounds clips the background
        // images to it.
        key->layer().cornerRadius = kKeySide / 2;
        key->layer().masksToBounds = true;
    }
    key->setHidden(tag == kHiddenTag);
    key->addTarget(
        this,
        [this, tag](UIControl*) {
            // The callback may be empty; a tap then does nothing.
            if (tapped_) {
                tapped_(tag);
            }
        },
        UIControlEventTouchUpInside);
    addSubview(key);
    keys_.push_back(std::move(key));
}

UIButton* F2FNumPadView::keyWithTag(int tag) const {
    for (const auto& key : keys_) {
        if (key->tag() == tag) {
            return key.get();
        }
    }
    return nullptr;
}

}  // namespace quelto
