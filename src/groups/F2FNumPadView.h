#pragma once
// The number pad of the face-to-face group: twelve round keys of 50 pt in three columns (each
// key centred in a third of the width) and four rows `gap` apart: 1 2 3, 4 5 6, 7 8 9, then a
// hidden key, 0 and delete. A digit key is tagged with its digit, the delete key with 10; a tap
// hands the tag to the owner. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class UIButton;

class F2FNumPadView : public QVBaseView {
public:
    static constexpr double kKeySide = 50;
    static constexpr int kDeleteTag = 10;

    // The pad's height for a gap: five gaps and four rows of keys.
    static double heightForGap(double gap) { return 5 * gap + 4 * kKeySide; }

    F2FNumPadView(CGRect frame, double gap, std::function<void(int tag)> tapped);

    // The key with `tag`, or null.
    UIButton* keyWithTag(int tag) const;

private:
    void insertKey(int column, int row, int tag);

    double gap_;
    std::function<void(int tag)> tapped_;
    std::vector<std::shared_ptr<UIButton>> keys_;
};

}  // namespace quelto
