/*
 * Builds one grid row of up to three entry buttons and routes their taps. The owner fills in user,
 * tableWidth and itemChooseHandle first and then calls setCellData, which reads the first two
 * while it lays out the slots. Titles and icons come from one table keyed by entry type, and that
 * type is also the button's tag, which is how a tap or a lookup gets back from a button to its
 * entry. Red points are decided once per build from the contact counters, so a changed count shows
 * only after the row is built again.
 */
#include "profile/FriendsHomePageCell.h"

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "profile/HomePageRelation.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {

constexpr UIColor kEntryTitleGrey = UIColor::fromRGB(102, 102, 102);
constexpr UIColor kEntryTitlePressed = UIColor::fromRGB(51, 51, 51);
constexpr UIColor kGridLineGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kRedPointOrange = UIColor::fromRGB(241, 122, 93);
constexpr double kGridLineWidth = 0.5;
constexpr double kTallPhoneHeight = 667;

struct EntryLook {
    int type;
    const char* ownTitle;
    const char* otherTitle;
    const char* icon;
};

// Looked up by type, not by position, so the order here is free. Only shows, activities and votes
// are worded differently for another person's page.
constexpr EntryLook kEntryLooks[] = {
    {FriendsHomePageCell::kFriends, "MY_PAGE_FRIEND", "MY_PAGE_FRIEND", "my_friend"},
    {FriendsHomePageCell::kGroups, "MY_PAGE_GROUP", "MY_PAGE_GROUP", "my_ruvu"},
    {FriendsHomePageCell::kFollows, "MY_PAGE_FOLLOW", "MY_PAGE_FOLLOW", "my_follow"},
    {FriendsHomePageCell::kShows, "MY_PAGE_SHOW", "TA_PAGE_SHOW", "my_show"},
    {FriendsHomePageCell::kActivities, "MY_PAGE_ACTIVITY", "TA_PAGE_ACTIVITY", "my_activity"},
    {FriendsHomePageCell::kVotes, "MY_PAGE_VOTE", "TA_PAGE_VOTE", "my_vote"},
    {FriendsHomePageCell::kFans, "MY_PAGE_FANS", "MY_PAGE_FANS", "my_fans"},
    {FriendsHomePageCell::kDrafts, "MY_PAGE_DRAFT", "MY_PAGE_DRAFT", "my_draft"},
    {FriendsHomePageCell::kQRCode, "MY_PAGE_QRCODE", "MY_PAGE_QRCODE", "my_qr_code"},
};

const EntryLook* entryLook(int type) {
    for (const EntryLook& look : kEntryLooks) {
        if (look.type == type) {
            return &look;
        }
    }
    return nullptr;
}

}  // namespace

FriendsHomePageCell::FriendsHomePageCell() : QVTableViewCell(UITableViewCellStyle::Default, "") {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

std::string FriendsHomePageCell::getTitle(int type) const {
    const EntryLook* look = entryLook(type);
    if (!look) {
        return "";
    }
    // A row without a user gets the wording for another person's page.
    const bool own = user && HomePageRelation::isSignedInUser(*user);
    return NSLocalizedString(own ? look->ownTitle : look->otherTitle);
}

std::shared_ptr<UIImage> FriendsHomePageCell::getImage(int type) {
    const EntryLook* look = entryLook(type);
    return look ? UIImage::imageNamed(look->icon) : nullptr;
}

double FriendsHomePageCell::buttonGap() {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        return 10;
    }
    // A phone 568 pt high gets 10, one 667 pt high gets 15.
    return UIScreen::mainScreen().bounds().size.height >= kTallPhoneHeight ? 15 : 10;
}

bool FriendsHomePageCell::showsRedPoint(int type) const {
    const QVContactsManager& contacts = QVContactsManager::sharedInstance();
    switch (type) {
        case kFriends:
            return contacts.pendingFriendCount.get() >= 1;
        case kGroups:
            return contacts.pendingApplicationCount.get() >= 1;
        case kFollows:
            return contacts.recommendPublicAccountCount.get() >= 1;
        default:
            return false;
    }
}

void FriendsHomePageCell::setCellData(const std::array<int, kSlotsPerRow>& types) {
    // Walks a copy, because removeFromSuperview takes the view out of the very list being walked.
    for (const auto& subview : std::vector(contentView()->subviews())) {
        subview->removeFromSuperview();
    }
    // A table 375 pt wide gives slots of 125 by 100 pt, the second starting at x = 125. The
    // controller's row height uses the same formula, so the bottom line at height - 0.5 falls just
    // inside the row.
    const double width = tableWidth / kSlotsPerRow;
    const double height = width * kRowHeightRatio;
    for (std::size_t slot = 0; slot < kSlotsPerRow; ++slot) {
        const double x = static_cast<double>(slot) * width;
        const int type = types[slot];
        if (type != kFiller) {
            auto button = QVUtils::insertRedPointBtn(CGRectMake(x, 0, width, height), getTitle(type), contentView());
            button->setTag(type);
            button->addTarget(this, &FriendsHomePageCell::itemClickAction, UIControlEventTouchUpInside);
            button->setUniqueImage(getImage(type));
            button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
            button->setTitleColor(kEntryTitleGrey, UIControlStateNormal);
            button->setTitleColor(kEntryTitlePressed, UIControlStateHighlighted);
            button->setVDistance(buttonGap());
            button->setTopImageBottomText();
            // The red point is placed from the icon's frame, so the layout has to be done before
            // that frame is read.
            button->layoutIfNeeded();
            if (showsRedPoint(type)) {
                button->showRedImageView(true);
                const CGRect icon = button->imageView()->frame();
                // The point starts at the icon's right edge, level with its top.
                button->changeRedImageViewFrame(
                    CGRectMake(CGRectGetMaxX(icon), icon.origin.y, kRedPointSide, kRedPointSide));
                button->changeImageViewColor(kRedPointOrange);
            }
        }
        // Fillers get their lines too, which keeps the grid complete in a row that is not full.
        QVUtils::insertSPLine(CGRectMake(x + width - kGridLineWidth, 0, kGridLineWidth, height), kGridLineGrey,
                              contentView());
        QVUtils::insertSPLine(CGRectMake(x, height - kGridLineWidth, width, kGridLineWidth), kGridLineGrey,
                              contentView());
    }
}

QVRedPointBtn* FriendsHomePageCell::itemButton(int type) const {
    for (const auto& subview : contentView()->subviews()) {
        // The grid lines are subviews as well, so the cast picks out the buttons.
        auto* button = dynamic_cast<QVRedPointBtn*>(subview.get());
        if (button && button->tag() == type) {
            return button;
        }
    }
    return nullptr;
}

void FriendsHomePageCell::itemClickAction(QVRedPointBtn* button) {
    if (itemChooseHandle && button) {
        itemChooseHandle(button->tag());
    }
}

}  // namespace quelto
