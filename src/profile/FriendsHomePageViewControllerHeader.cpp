// The home page's parts that follow the person: the transparent bar with its buttons, the
// profile column in the stretchy header, and the footer action.

#include <charconv>
#include <string_view>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "feed/QVCardCount.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/NSTextAttachment.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// Drawn into an image by setupExpandHeaderView as the stretchy header's backdrop; the column's
// texts are white to stand out on it.
constexpr UIColor kHeaderGreen = UIColor::fromRGB(46, 183, 144);
constexpr UIColor kFooterOrange = UIColor::fromRGB(241, 122, 93);
constexpr double kSideMargin = 10;
constexpr double kAvatarTopGap = 16;
constexpr double kAvatarBorder = 2;
constexpr double kGapAfterAvatar = 8;
constexpr double kGapAfterLine = 6;
constexpr double kGapAfterSignature = 12;
constexpr double kCityTopGap = 8;
constexpr double kCityHeight = 20;
// Measured from the text's width, not the label's. The label is kCityPadding wider than its text,
// so it ends 30 - 8 = 22 from the right edge, and the badge, 10 more on each side, ends 12 from
// it.
constexpr double kCityRightRoom = 30;
constexpr double kCityPadding = 8;
constexpr double kCityBackgroundExtra = 20;
constexpr double kFooterIconSide = 16;

// "1" female, "2" undisclosed (no icon), anything else male.
const char* genderIcon(const std::optional<std::string>& gender) {
    // from_chars leaves the value alone when it can't parse, so a missing, empty or non-numeric
    // gender stays 0 and falls to the default icon.
    int value = 0;
    if (gender) {
        std::from_chars(gender->data(), gender->data() + gender->size(), value);
    }
    switch (value) {
        case 1:
            return "women_icon";
        case 2:
            // Null tells nicknameLine to leave out both the icon and the space before it.
            return nullptr;
        default:
            return "men_icon";
    }
}

TextAttributes textStyle(const UIFont& font, const UIColor& colour) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = colour;
    NSParagraphStyle paragraph;
    paragraph.alignment = NSTextAlignment::Center;
    attributes.paragraphStyle = paragraph;
    return attributes;
}

// The bounds, not the image's own size, set the room the picture takes in the text; a negative y
// drops it below the baseline so that it sits level with the letters.
NSAttributedString picture(std::shared_ptr<UIImage> image, CGRect bounds) {
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->image = std::move(image);
    attachment->bounds = bounds;
    return NSAttributedString::attributedStringWithAttachment(attachment);
}

NSAttributedString iconPicture(const char* name, double side, double baseline) {
    return picture(QVUtils::resizeImage(UIImage::imageNamed(name), CGSizeMake(side, side)),
                   CGRectMake(0, baseline, side, side));
}

// A centred white label across the column, as high as its text within the column's width.
std::shared_ptr<UILabel> columnLabel(const NSAttributedString& text, double columnWidth, double y, UIView* column) {
    // Made with no height first, because the height is known only once the text has been measured
    // at the column's width less both margins: for a column of 375 that is 355.
    auto label = QVUtils::insertLabel(CGRectMake(kSideMargin, y, columnWidth - 2 * kSideMargin, 0), "", column);
    // Zero means no limit on lines, so a long nickname or signature wraps and the measured height
    // covers all of it.
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAttributedText(text);
    // An empty text is given height 0 without measuring, so a missing signature takes no room
    // beyond the gap the caller adds.
    const double height =
        text.length() == 0 ? 0 : label->sizeThatFits(CGSizeMake(columnWidth - 2 * kSideMargin, CGFLOAT_MAX)).height;
    label->setFrame(CGRectMake(kSideMargin, y, columnWidth - 2 * kSideMargin, height));
    return label;
}

NSAttributedString nicknameLine(const QVUser& user) {
    const TextAttributes style = textStyle(UIFont::boldSystemFontOfSize(15), UIColor::whiteColor());
    NSAttributedString line(user.nickname.value_or(""), style);
    if (const char* icon = genderIcon(user.gender)) {
        // The space goes in together with the icon, so a name without an icon stays exactly
        // centred.
        line.appendAttributedString(NSAttributedString(" ", style));
        line.appendAttributedString(iconPicture(icon, 16, -2));
    }
    return line;
}

NSAttributedString officialLine(const QVUser& user) {
    const TextAttributes style = textStyle(UIFont::systemFontOfSize(12), UIColor::whiteColor());
    // A follow state that was never set reads as not followed, the same default
    // HomePageRelation::of uses.
    NSAttributedString line(NSLocalizedString(user.followed.value_or(false) ? "FRIEND_OFFICIAL_STATE_FOLLOWED"
                                                                            : "FRIEND_OFFICIAL_STATE_UNFOLLOWED"),
                            style);
    line.appendAttributedString(NSAttributedString("  ", style));
    // The thin divider is a plain white image squeezed to 0.6 by 8 through its bounds, with two
    // spaces on either side.
    line.appendAttributedString(
        picture(QVUtils::createImageFromColor(UIColor::whiteColor()), CGRectMake(0, 0, 0.6, 8)));
    line.appendAttributedString(NSAttributedString(
        "  " + NSLocalizedString("FRIEND_OFFICIAL_FANS_STRING") + " " +
            std::to_string(QVCardCount::shown(user.follower_count)),
        style));
    return line;
}

// What tells one footer action from another. The text is a localization key, looked up when the
// footer is drawn, and the member pointer lets setupFooterView install the same kind of tap
// handler for all of them.
struct FooterLook {
    const char* icon;
    const char* text;
    void (FriendsHomePageViewController::*action)();
};

std::optional<FooterLook> footerLook(HomePageRelation::Footer footer) {
    switch (footer) {
        case HomePageRelation::Footer::Message:
            return FooterLook{"news_icon_default", "FRIEND_HOME_PAGE_MESSAGE",
                              &FriendsHomePageViewController::messageAction};
        case HomePageRelation::Footer::Follow:
            return FooterLook{"addfri_icon_default", "FRIEND_OFFICIAL_FOLLOW",
                              &FriendsHomePageViewController::followAction};
        case HomePageRelation::Footer::AddFriend:
            return FooterLook{"addfri_icon_default", "FRIEND_ADD_NEW_FRIEND",
                              &FriendsHomePageViewController::inviteAction};
        case HomePageRelation::Footer::None:
            // Leaves the switch for the empty result, which setupFooterView takes as the order to
            // remove the footer and give its room to the grid.
            break;
    }
    return std::nullopt;
}

}  // namespace

// The button goes straight into navBarView_, so setupNavBar must have made the new bar first. A
// positive leftInset moves the image to the right and a negative one to the left, while the area
// that takes the tap stays as given by the frame.
std::shared_ptr<QVBtn> FriendsHomePageViewController::insertBarButton(CGRect frame, const char* image,
                                                                     double leftInset) {
    auto button = QVUtils::insertTextBtn(frame, "", navBarView_.get());
    button->setImage(QVUtils::resizeImage(UIImage::imageNamed(image), CGSizeMake(kBarIconSide, kBarIconSide)),
                     UIControlStateNormal);
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, leftInset, 0, 0));
    return button;
}

void FriendsHomePageViewController::setupNavBar() {
    // The bar is rebuilt whole on each call; without this removal the old bar and its buttons
    // would stay in the page under the new one.
    if (navBarView_) {
        navBarView_->removeFromSuperview();
    }
    const double width = view()->frame().size.width;
    navBarView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, kBarHeight));
    navBarView_->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(navBarView_);
    // Drops the buttons of the old bar. Which ones come back depends on the parent and the
    // relation, and a null selfConfigureBtn_ is how updateSettingButtonImages knows there is
    // nothing to draw.
    backButton_.reset();
    selfConfigureBtn_.reset();
    moreButton_.reset();
    const double buttonTop = 24;
    const double buttonHeight = kBarHeight - buttonTop;
    // A page with a living parent is a tab and has nowhere to go back to, so it gets no back
    // button.
    if (parent_.expired()) {
        backButton_ = insertBarButton(CGRectMake(10, buttonTop, kBarButtonWidth, buttonHeight), "nav_icon_back_default",
                                      -20);
        QVUtils::nameBackButton(*backButton_);
        backButton_->addTarget(this, &FriendsHomePageViewController::cancelAction, UIControlEventTouchUpInside);
    }
    // Reads the stored relation_, which has to be worked out for the present person before the bar
    // is built.
    switch (HomePageRelation::shows(relation_).barButton) {
        case HomePageRelation::BarButton::Settings:
            // This button touches the right edge while the More button stands 10 in from it: on a
            // page 375 wide they start at 305 and 295.
            selfConfigureBtn_ = insertBarButton(
                CGRectMake(width - kBarButtonWidth, buttonTop, kBarButtonWidth, buttonHeight), "set_btn_default", 20);
            selfConfigureBtn_->setAccessibilityLabel(NSLocalizedString("SETTING"));
            selfConfigureBtn_->addTarget(this, &FriendsHomePageViewController::settingAction,
                                         UIControlEventTouchUpInside);
            // insertBarButton set just the normal image; this puts in the one for the present
            // update state and adds the pressed one.
            updateSettingButtonImages();
            break;
        case HomePageRelation::BarButton::More:
            moreButton_ = insertBarButton(
                CGRectMake(width - kBarButtonWidth - 10, buttonTop, kBarButtonWidth, buttonHeight), "ellipsis", 20);
            moreButton_->setAccessibilityLabel(NSLocalizedString("GLOBAL_MORE"));
            moreButton_->addTarget(this, &FriendsHomePageViewController::moreOperationAction,
                                   UIControlEventTouchUpInside);
            break;
        case HomePageRelation::BarButton::None:
            break;
    }
}

// A newer version of the app marks the settings button.
void FriendsHomePageViewController::updateSettingButtonImages() {
    // Pages of other people have no settings button, so a call there does nothing.
    if (!selfConfigureBtn_) {
        return;
    }
    // Until the flag has been set it counts as no newer version.
    const bool newer = GlobalData::sharedInstance().needShowUpdateRedPoint.get().value_or(false);
    const CGSize side = CGSizeMake(kBarIconSide, kBarIconSide);
    // Both states change together, so the button does not switch between the marked and the plain
    // look while it is pressed.
    selfConfigureBtn_->setImage(
        QVUtils::resizeImage(UIImage::imageNamed(newer ? "set_btn_default_red" : "set_btn_default"), side),
        UIControlStateNormal);
    selfConfigureBtn_->setImage(
        QVUtils::resizeImage(UIImage::imageNamed(newer ? "set_btn_press_red" : "set_btn_press"), side),
        UIControlStateHighlighted);
}

// Builds the bar and then the profile column inside a container of fixed height. The container is
// not put on the page here: setupExpandHeaderView hands it to the stretchy header, so that must
// run after this for the new column to show.
void FriendsHomePageViewController::setupHeaderView() {
    setupNavBar();
    const double width = view()->frame().size.width;
    headerContainView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeaderHeight));
    // The height stays 0 until layoutHeaderColumn has stacked the lines and returned their total.
    headerView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, 0));
    headerContainView_->addSubview(headerView_);
    const double height = layoutHeaderColumn(width);
    // Centres the column in the container. A nickname 18 high and a signature 17 high give a
    // column of 221, which starts at (260 - 221) / 2 = 19.5. A column higher than 260 gets a
    // negative start and sticks out equally at top and bottom.
    headerView_->setFrame(CGRectMake(0, (kHeaderHeight - height) / 2, width, height));
    if (HomePageRelation::shows(relation_).cityLine) {
        setupCityLine(width);
    } else {
        // A rebuild may follow a change of relation, so the label of the earlier column must not
        // linger.
        cityNameLable_.reset();
    }
}

// Stacks the column's lines from its top; gives the column's height.
double FriendsHomePageViewController::layoutHeaderColumn(double width) {
    // Starts at 64 + 16 = 80, leaving room for the bar that lies over the header. With the avatar
    // and its gap added, the nickname begins at 80 + 80 + 8 = 168.
    double y = kBarHeight + kAvatarTopGap;
    avatarView_ = std::make_shared<QVAvatarView>(CGRectMake((width - kAvatarSide) / 2, y, kAvatarSide, kAvatarSide));
    avatarView_->setUser(*user_);
    if (QVImageView* image = avatarView_->getAvatarImageView()) {
        image->layer().borderWidth = kAvatarBorder;
        image->layer().borderColor = UIColor::whiteColor();
    }
    // The avatar view is new on each rebuild, so it has no earlier tap to remove, unlike the
    // footer, which is kept.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarAction(); }, avatarView_.get());
    headerView_->addSubview(avatarView_);
    y += kAvatarSide + kGapAfterAvatar;

    nicknameLable_ = columnLabel(nicknameLine(*user_), width, y, headerView_.get());
    nicknameLable_->setAccessibilityTraits(UIAccessibilityTraitHeader);
    // Moves on by the measured height, so a nickname that wraps pushes the lines below it down.
    y += nicknameLable_->frame().size.height + kGapAfterLine;
    officialAccountLable_.reset();
    // Asks about the person rather than relation_, because an official account that is also a
    // friend has the relation Friend and still shows this line.
    if (HomePageRelation::showsOfficialLine(*user_)) {
        officialAccountLable_ = columnLabel(officialLine(*user_), width, y, headerView_.get());
        y += officialAccountLable_->frame().size.height + kGapAfterLine;
    }
    descriptionLable_ = columnLabel(
        NSAttributedString(user_->userdescription.value_or(""),
                           textStyle(UIFont::systemFontOfSize(14), UIColor::whiteColor())),
        width, y, headerView_.get());
    // The result counts the 80 kept free at the top and the gap after the signature, even an empty
    // one, so both weigh in when setupHeaderView centres the column.
    return y + descriptionLable_->frame().size.height + kGapAfterSignature;
}

// The city at the column's top right, on its stretchable badge.
void FriendsHomePageViewController::setupCityLine(double columnWidth) {
    const TextAttributes style = textStyle(UIFont::boldSystemFontOfSize(12), UIColor::whiteColor());
    NSAttributedString text = picture(QVUtils::resizeImage(UIImage::imageNamed("location01"), CGSizeMake(8, 10)),
                                      CGRectMake(0, -1, 8, 10));
    const std::string location = user_->location.value_or("");
    // A missing and an empty location are treated alike and show the placeholder text.
    text.appendAttributedString(
        NSAttributedString(" " + (location.empty() ? NSLocalizedString("SETTING_NO_LOCATION_INFO") : location), style));
    cityNameLable_ = std::make_shared<UILabel>();
    cityNameLable_->setTextAlignment(NSTextAlignment::Center);
    cityNameLable_->setAttributedText(text);
    // Measured without a width limit, so the city stays on one line and a longer name moves the
    // left edge further left while the right edge stays put.
    const double textWidth = cityNameLable_->sizeThatFits(CGSizeMake(CGFLOAT_MAX, kCityHeight)).width;
    // For a column of 375 and a text 60 wide the label starts at 375 - 30 - 60 = 285 and is 68
    // wide; the badge then runs from 275 to 363. The y counts within the column, so the city moves
    // with it when it is centred.
    const CGRect frame = CGRectMake(columnWidth - kCityRightRoom - textWidth, kBarHeight + kCityTopGap,
                                    textWidth + kCityPadding, kCityHeight);
    cityNameLable_->setFrame(frame);
    // The badge goes in before the label, since a later subview is drawn on top and the badge
    // would otherwise cover the text.
    QVUtils::insertImgView(
        CGRectMake(frame.origin.x - kCityBackgroundExtra / 2, frame.origin.y,
                   frame.size.width + kCityBackgroundExtra, kCityHeight),
        UIImage::imageNamed("uesr_id_bg")->stretchableImageWithLeftCapWidth(10, 10), headerView_.get());
    headerView_->addSubview(cityNameLable_);
}

// Also sets the grid's height, so tableView_ must exist by now and relation_ must be up to date.
// The footer label is kept between rebuilds, while its text and tap are set anew each time.
void FriendsHomePageViewController::setupFooterView() {
    const CGSize size = view()->frame().size;
    const std::optional<FooterLook> look = footerLook(HomePageRelation::shows(relation_).footer);
    if (!look) {
        if (footerView_) {
            footerView_->removeFromSuperview();
            footerView_.reset();
        }
        tableView_->setFrame(CGRectMake(0, 0, size.width, size.height));
        return;
    }
    if (!footerView_) {
        footerView_ = QVUtils::insertLabel(CGRectMake(0, size.height - kFooterHeight, size.width, kFooterHeight), "",
                                           view());
        footerView_->setBackgroundColor(UIColor::whiteColor());
        footerView_->layer().borderWidth = 0.5;
        footerView_->layer().borderColor = UIColor::lightGrayColor();
        footerView_->setTextAlignment(NSTextAlignment::Center);
        // A label ignores touches by default; without this the tap below would not arrive.
        footerView_->setUserInteractionEnabled(true);
        // A text that takes a tap: it acts as a button.
        footerView_->setAccessibilityTraits(UIAccessibilityTraitButton);
    }
    // Goes through a copy of the list, because removing a recognizer changes the original. Left in
    // place, an old tap would still run its action beside the new one, for example followAction
    // together with messageAction.
    for (const auto& recognizer : std::vector(footerView_->gestureRecognizers())) {
        footerView_->removeGestureRecognizer(recognizer.get());
    }
    NSAttributedString text = iconPicture(look->icon, kFooterIconSide, -2);
    text.appendAttributedString(
        NSAttributedString("  " + NSLocalizedString(look->text), textStyle(UIFont::systemFontOfSize(15), kFooterOrange)));
    footerView_->setAttributedText(text);
    // The action is copied into the handler, since the look is a local that is gone by the time of
    // a tap.
    QVUtils::addTapGestureTarget(this, [this, action = look->action](UIGestureRecognizer*) { (this->*action)(); },
                                 footerView_.get());
    // The grid ends where the footer begins, so its last row is not hidden: on a page 667 high it
    // gets 621.
    tableView_->setFrame(CGRectMake(0, 0, size.width, size.height - kFooterHeight));
}

// Runs after setupHeaderView, whose container it wraps, and needs tableView_ to carry the result.
void FriendsHomePageViewController::setupExpandHeaderView() {
    expandHeaderView_ = std::make_shared<StretchyHeaderView>(CGSizeMake(view()->frame().size.width, kHeaderHeight),
                                                             QVUtils::createImageFromColor(kHeaderGreen),
                                                             headerContainView_);
    // Hands over the present scroll position, so a header rebuilt while the grid is scrolled need
    // not wait for the next scroll event to learn it.
    expandHeaderView_->scrollViewDidScroll(tableView_->contentOffset());
    tableView_->setTableHeaderView(expandHeaderView_);
}

}  // namespace quelto
