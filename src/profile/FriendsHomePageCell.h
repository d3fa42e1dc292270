#pragma once
// One row of the home page's entry grid: three slots side by side, each an entry button (icon
// above title) or an empty filler, every slot edged right and below by thin grid lines. The
// friends, groups and follows entries carry a red point while the people manager counts
// something waiting for them. A tap hands the entry's type to the row's handle. The row keeps
// nothing beyond its properties; the page makes new rows on every reload. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVRedPointBtn;
class QVUser;
class UIImage;

class FriendsHomePageCell : public QVTableViewCell {
public:
    // The entry types, in the grid's order.
    static constexpr int kFiller = 1001;
    static constexpr int kFriends = 1002;
    static constexpr int kGroups = 1003;
    static constexpr int kFollows = 1004;
    static constexpr int kShows = 1005;
    static constexpr int kActivities = 1006;
    static constexpr int kVotes = 1007;
    static constexpr int kFans = 1008;
    static constexpr int kDrafts = 1009;
    static constexpr int kQRCode = 1010;
    static constexpr std::size_t kSlotsPerRow = 3;
    static constexpr double kRowHeightRatio = 0.8;
    static constexpr double kRedPointSide = 8;

    using ItemChooseHandle = std::function<void(int type)>;

    FriendsHomePageCell();

    std::shared_ptr<QVUser> user;
    double tableWidth = 0;
    ItemChooseHandle itemChooseHandle;

    // Builds the three slots for these entry types.
    void setCellData(const std::array<int, kSlotsPerRow>& types);

    // The entry's title (the signed-in user's own wording on the own page) and icon; an
    // unknown type has none.
    std::string getTitle(int type) const;
    static std::shared_ptr<UIImage> getImage(int type);
    // The gaps of an entry button's icon-above-title layout on this device.
    static double buttonGap();

    // The entry button of a type in this row, or null.
    QVRedPointBtn* itemButton(int type) const;

    void itemClickAction(QVRedPointBtn* button);

private:
    bool showsRedPoint(int type) const;
};

}  // namespace quelto
