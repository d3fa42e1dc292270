// The sections of the activity page's column. A builder makes its views the first time its
// section is shown and afterwards only moves them and sets their texts; each gives the bottom
// of its section.

#include <algorithm>
#include <string>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "activities/ActivityAuthorView.h"
#include "activities/ActivityDescriptionView.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/ActivityDetailViewController.h"
#include "activities/ActivityPicturesView.h"
#include "core/GlobalData.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "feed/QVActivityPeopleRow.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

using Section = ActivityDetailViewController::Section;
using Style = ActivityDetailStyle;

constexpr double kActivityStatusStripHeight = 24;
// Height given to the strip's view, far more than a pull can uncover. Only its last 24 pt lie
// within the column.
constexpr double kActivityStatusStripReach = 1'000'000;
constexpr double kActivityBandHeight = 60;
constexpr double kActivityRowHeight = 60;
constexpr double kActivityStatusRowHeight = 30;
constexpr double kActivityQRRowHeight = 80;
constexpr double kActivityOperationBarHeight = 74;
constexpr double kActivityRowAvatarSide = 36;
constexpr double kActivityRowAvatarStep = 44;
constexpr double kActivityLocationSide = 60;

// Everything but FriendsJoined maps to 1, so this is meant for the two people sections alone. They
// need different slots because both rows can be on the page at once.
std::size_t peopleRowIndex(Section section) { return section == Section::FriendsJoined ? 0 : 1; }

std::string decimalCount(std::int32_t value) { return std::to_string(value); }

// "已报名12/30  " against a limit, else "已报名12".
std::string coverBandText(const QVPublishAtom& post) {
    const std::string joined = NSLocalizedString("PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED") +
                               decimalCount(post.joined_count.get().value_or(0));
    // A missing limit and a limit of 0 both mean no limit, so neither is written after a slash.
    const std::int32_t most = post.max_count.value_or(0);
    return most != 0 ? joined + "/" + decimalCount(most) + "  " : joined;
}

// "已报名 12/30  " against a limit, else "已报名 12  ".
std::string membersRowText(const QVPublishAtom& post) {
    std::string text = NSLocalizedString("PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED") + " " +
                       decimalCount(post.joined_count.get().value_or(0));
    if (const std::int32_t most = post.max_count.value_or(0); most != 0) {
        text += "/" + decimalCount(most);
    }
    return text + "  ";
}

// "<key> : <local time>"
std::string activityTimeLine(const char* key, const std::optional<std::string>& time) {
    return NSLocalizedString(key) + " : " + Style::localTime(time);
}

// Measured with no bound on the height, so the result is that of the whole wrapped text. The font
// and width must be those of the label that shows it, or the text would be cut off or leave a gap.
double activityTextHeight(const std::string& text, const UIFont& font, double width) {
    return QVUtils::computeTextSize(text, font, CGSizeMake(width, CGFLOAT_MAX)).height;
}

}  // namespace

double ActivityDetailViewController::setupActivityStatusBarBGView(double y) {
    bool made = false;
    // The view ends 24 pt below y and reaches up from there: for y 0 its top is at -999,976. A
    // pull therefore uncovers more of the strip instead of bare ground above it. The strip has no
    // contents, so it doesn't matter whether it was just made.
    placeSection(Section::StatusBar, y + kActivityStatusStripHeight - kActivityStatusStripReach, kActivityStatusStripReach, made);
    // The column goes on after the visible 24 pt; the reach above takes no room in it.
    return y + kActivityStatusStripHeight;
}

// The cover: the first picture (or the default picture of the activity) with the members band
// along its bottom. Made once; pulling the page stretches its picture.
double ActivityDetailViewController::setupActivityCorverImageView(double y) {
    const double coverWidth = view()->frame().size.width;
    // A 16:9 cover, so 375 pt of width gives 210.9375 pt of height. The width is that of the
    // page's view, not the width() the other sections use.
    const double coverHeight = coverWidth * 9 / 16;
    if (!expandHeaderView_) {
        auto content = std::make_shared<UIView>(CGRectMake(0, 0, coverWidth, coverHeight));
        auto band = QVUtils::insertView(CGRectMake(0, coverHeight - kActivityBandHeight, coverWidth, kActivityBandHeight), content.get());
        band->insertGradientLayer();
        // Sits low in the 60 pt band: it starts at 32 and is 20 high, which leaves 8 pt under the
        // text.
        activityJoinedLable_ = Style::label(CGRectMake(8, 32, coverWidth - 16, 20), UIFont::boldSystemFontOfSize(14),
                                            UIColor::whiteColor(), band.get());
        activityJoinedLable_->setTextAlignment(NSTextAlignment::Right);
        // Replaced by updateCover before this method returns, so the sample text is not what the
        // user sees.
        activityJoinedLable_->setText("0/100");
        expandHeaderView_ = std::make_shared<StretchyHeaderView>(
            CGSizeMake(coverWidth, coverHeight), UIImage::imageNamed(GlobalData::sharedInstance().defultActivityImage),
            content);
        expandHeaderView_->setFrame(CGRectMake(0, y, coverWidth, coverHeight));
        // The tag is read when the tap comes, not when the target is added, because updateCover
        // sets it after the cover has been built.
        QVUtils::addTapGestureTarget(
            this, [this](UIGestureRecognizer* tap) { imageBrowserAction(tap->view()->tag()); }, expandHeaderView_.get());
        scrollView_->addSubview(expandHeaderView_);
        // The cover isn't made by placeSection, so its slot is filled by hand and markShown is
        // called below. The slot and expandHeaderView_ share one view.
        sections_[static_cast<std::size_t>(Section::Cover)] = expandHeaderView_;
    }
    markShown(Section::Cover);
    updateCover();
    return y + coverHeight;
}

// Brings picture, tag, tap and count in line with the activity without building anything. The
// cover must exist already, as neither it nor its label is tested for null.
void ActivityDetailViewController::updateCover() {
    const GlobalData& global = GlobalData::sharedInstance();
    const std::shared_ptr<QVMediaFile> first = atom_->getSingleImageAtom();
    UIImageView* picture = expandHeaderView_->backgroundView();
    if (first) {
        // The default picture, chosen by the first picture's id, stands in until the download is
        // done. A picture without an id uses 0 for that choice.
        picture->setImageWithURL(first->url, UIImage::imageNamed(global.getActivityDefaultImg(first->id.value_or(0))),
                                 {.retryFailed = true, .lowPriority = true});
        expandHeaderView_->setTag(ActivityPicturesView::kFirstTag);
    } else {
        // A load begun for an earlier picture is stopped first; finishing late, it would cover the
        // default picture set on the next line.
        picture->cancelCurrentImageLoad();
        picture->setImage(UIImage::imageNamed(global.getActivityDefaultImg(atom_->id)));
    }
    // Without a picture the cover has nothing to open.
    expandHeaderView_->setUserInteractionEnabled(first != nullptr);
    activityJoinedLable_->setText(coverBandText(*atom_));
}

double ActivityDetailViewController::setupActivityTitleView(double y) {
    const UIFont font = UIFont::systemFontOfSize(17);
    const std::string title = atom_->title.value_or("");
    // The height has to be known before the row is placed. The 16 pt are the margins of 8 on
    // either side, the same as in the label's frame below.
    const double height = activityTextHeight(title, font, width() - 16);
    bool made = false;
    QVBaseView& row = placeSection(Section::Title, y, height + 8, made);
    if (made) {
        activityTitleLable_ = Style::label(CGRectZero, font, Style::kTextColor, &row);
        // Zero lets the label use as many lines as it needs, which is what the measured height
        // counts on.
        activityTitleLable_->setNumberOfLines(0);
        activityTitleLable_->setAccessibilityTraits(UIAccessibilityTraitHeader);
    }
    // Placed at every pass, not just when made, because another title may wrap to another height.
    // A title 41 pt high gives a section of 49: 8 pt above the text and none below.
    activityTitleLable_->setFrame(CGRectMake(8, 8, width() - 16, height));
    activityTitleLable_->setText(title);
    // The page goes by the activity's name also once its heading has scrolled away.
    setTitle(title);
    return y + height + 8;
}

double ActivityDetailViewController::setupActivityStatusView(double y) {
    bool made = false;
    QVBaseView& row = placeSection(Section::Status, y, kActivityStatusRowHeight, made);
    if (made) {
        const UIFont font = UIFont::systemFontOfSize(14);
        activityStatusLable_ = Style::label(CGRectMake(8, 0, width() - 16, kActivityStatusRowHeight), font, Style::kMutedText, &row);
        // Lies over the right end of the status label, in the same row, and ends 8 pt before the
        // edge.
        activityLikeLable_ = Style::label(CGRectMake(width() - 108, 0, 100, kActivityStatusRowHeight), font, Style::kMutedText, &row);
        activityLikeLable_->setTextAlignment(NSTextAlignment::Right);
        // Labels ignore touches by default, so without this a tap on the count would not reach
        // likeAction.
        activityLikeLable_->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { likeAction(); }, activityLikeLable_.get());
    }
    updateActivityStatus();
    return y + kActivityStatusRowHeight;
}

void ActivityDetailViewController::updateActivityStatus() {
    // The labels exist only once the status row has been made, so an update that comes earlier has
    // nothing to write to.
    if (!activityStatusLable_ || !activityLikeLable_) {
        return;
    }
    const UIFont font = UIFont::systemFontOfSize(14);
    activityStatusLable_->setAttributedText(
        Style::iconText("activity_detail_icon", 3, atom_->getActivityStatus(), font, Style::kMutedText));
    // Missing values read as not liked and as zero likes.
    const bool liked = atom_->has_me.get().value_or(false);
    const std::int64_t likes = atom_->like_count.get().value_or(0);
    activityLikeLable_->setAttributedText(Style::iconText(liked ? "icon_like_selected" : "icon_like_normal", 4,
                                                          decimalCount(likes), font, Style::kMutedText));
    // Read out as the feed's like button is: what it counts, whether you liked it.
    activityLikeLable_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_LIKE") + " " + std::to_string(likes));
    // The tick tells a screen reader whether the viewer has liked the activity, which is otherwise
    // shown by the icon alone.
    activityLikeLable_->setAccessibilityTraits(UIAccessibilityTraitButton | UIAccessibilityTraitsOfTick(liked));
}

double ActivityDetailViewController::setupActivityDescriptionView(double y) {
    auto& slot = sections_[static_cast<std::size_t>(Section::Description)];
    if (!slot) {
        slot = std::make_shared<ActivityDescriptionView>();
        scrollView_->addSubview(slot);
    }
    markShown(Section::Description);
    // The description works out its own height: update takes the text, the top and the width, and
    // what it returns is added to y for the next section.
    return y + descriptionView()->update(atom_->text_content.value_or(""), y, width());
}

ActivityDescriptionView* ActivityDetailViewController::descriptionView() const {
    // The cast holds because setupActivityDescriptionView puts this very type into the slot.
    // Storing another view there would break it. A missing section stays null through the cast.
    return static_cast<ActivityDescriptionView*>(sectionView(Section::Description));
}

// The pictures after the first, which the cover shows; made anew at every pass.
double ActivityDetailViewController::setupActivityImageDescriptionView(double y) {
    auto& slot = sections_[static_cast<std::size_t>(Section::Pictures)];
    // The old view goes before the count is checked, so an activity left with a single picture
    // doesn't keep showing outdated ones.
    if (slot) {
        slot->removeFromSuperview();
        slot.reset();
    }
    if (atom_->getMultiImagesAtom().size() <= 1) {
        // With no picture beyond the cover's the section takes no room: y is handed back unchanged
        // and the next section follows directly.
        return y;
    }
    slot = std::make_shared<ActivityPicturesView>(atom_, 1, y, width());
    scrollView_->addSubview(slot);
    markShown(Section::Pictures);
    return y + slot->frame().size.height;
}

// Fills a fresh row with an icon and title, an arrow and a tap that runs the given page method. It
// adds views and a tap target at each call, so it belongs in the branch that runs when the row was
// just made; a second call would double them.
std::shared_ptr<UILabel> ActivityDetailViewController::makeLeadingRow(QVBaseView& row, const char* icon,
                                                                      const char* titleKey,
                                                                      void (ActivityDetailViewController::*tap)()) {
    const UIFont font = UIFont::systemFontOfSize(15);
    auto title = Style::label(CGRectMake(8, 0, 120, kActivityRowHeight), font, Style::kTextColor, &row);
    title->setAttributedText(Style::iconText(icon, 3, NSLocalizedString(titleKey), font, Style::kTextColor));
    // The arrow is 6 by 12, ends 8 pt before the right edge and has 24 pt above and below it in
    // the 60 pt row.
    Style::generateArrowImageView(CGRectMake(width() - 14, 24, 6, 12), &row);
    QVUtils::addRowTapTarget(this, [this, tap](UIGestureRecognizer*) { (this->*tap)(); }, &row);
    return title;
}

double ActivityDetailViewController::setupActivitySimpleDescriptionView(double y) {
    bool made = false;
    QVBaseView& row = placeSection(Section::SeeDetail, y, kActivityRowHeight, made);
    if (made) {
        makeLeadingRow(row, "activity_detail_detail", "PUBLIC_ACTIVITY_SEE_DETAIL",
                       &ActivityDetailViewController::viewActivityDetailForAuthorAction);
        // Begins at 128, where the 120 pt title that starts at 8 ends, and stops at width() - 19,
        // which leaves 5 pt before the arrow.
        auto tip = Style::label(CGRectMake(128, 21, width() - 147, 18), UIFont::systemFontOfSize(15), Style::kDarkGrey, &row);
        tip->setTextAlignment(NSTextAlignment::Right);
        tip->setText(NSLocalizedString("PUBLIC_ACTIVITY_SEE_DETAIL_TIP"));
    }
    return y + kActivityRowHeight;
}

double ActivityDetailViewController::setupActivityFriendJoinedView(double y) {
    // The string table's text is itself the format.
    const std::string text = LocalizedFormat::string(
        "PUBLIC_ATOM_ACTIVITY_FRIEND_JOINED",
        {decimalCount(atom_->activityDetails.get().friends_joined_count.value_or(0))});
    return setupPeopleRow(
        Section::FriendsJoined, y, text,
        [this](std::size_t most) { return QVActivityPeopleRow::friendsShown(*atom_, most); },
        &ActivityDetailViewController::friendJoinedAction);
}

double ActivityDetailViewController::setupActivityMembersView(double y) {
    // The same row as the friends' one with its own text, people and tap. The function passed in
    // is called with the number of avatars that fit, so it needn't supply more people than that.
    return setupPeopleRow(
        Section::Members, y, membersRowText(*atom_),
        [this](std::size_t most) { return QVActivityPeopleRow::membersShown(*atom_, most); },
        &ActivityDetailViewController::memberJoinedAction);
}

// The avatars stand right-aligned, 8 pt apart, the first person leftmost; only the first people,
// as many as the container holds, are shown.
double ActivityDetailViewController::setupPeopleRow(Section section, double y, const std::string& text,
                                                    const QVActivityPeopleRow::PeopleOfRow& peopleOfRow,
                                                    void (ActivityDetailViewController::*tap)()) {
    bool made = false;
    QVBaseView& row = placeSection(section, y, kActivityRowHeight, made);
    // A reference into peopleRows_, so the label and container stored at the first pass are found
    // again at later ones.
    PeopleRow& parts = peopleRows_[peopleRowIndex(section)];
    if (made) {
        parts.lable = Style::label(CGRectMake(8, 0, 150, kActivityRowHeight), UIFont::systemFontOfSize(15), Style::kTextColor, &row);
        Style::generateArrowImageView(CGRectMake(width() - 14, 24, 6, 12), &row);
        // Starts where the label ends, 8 + 150 = 158, and stops at width() - 14, where the arrow
        // begins.
        parts.container = QVUtils::insertView(CGRectMake(158, 0, width() - 172, kActivityRowHeight), &row);
        QVUtils::addRowTapTarget(this, [this, tap](UIGestureRecognizer*) { (this->*tap)(); }, &row);
    }
    parts.lable->setText(text);
    // The avatars are made anew at each pass. Without clearing the container first, new ones would
    // pile up over the old.
    parts.container->cleanSubView();
    const double containerWidth = parts.container->frame().size.width;
    // The last avatar ends a gap before the container's right edge.
    const std::size_t fitting = QVActivityPeopleRow::avatarsFitting(
        containerWidth - (kActivityRowAvatarStep - kActivityRowAvatarSide), kActivityRowAvatarSide, kActivityRowAvatarStep);
    const std::vector<std::shared_ptr<QVUser>> people = peopleOfRow(fitting);
    const auto shown = static_cast<double>(people.size());
    for (std::size_t entry = 0; entry < people.size(); ++entry) {
        // Positions are counted back from the right edge, 44 pt for each person still to come. In
        // a 203 pt container three people stand at 71, 115 and 159; the last avatar ends at 195,
        // which leaves the gap of 8. With no people the loop doesn't run and the row shows its
        // text alone.
        const double x = containerWidth - (shown - static_cast<double>(entry)) * kActivityRowAvatarStep;
        auto avatar = std::make_shared<QVAvatarView>(
            CGRectMake(x, (kActivityRowHeight - kActivityRowAvatarSide) / 2, kActivityRowAvatarSide, kActivityRowAvatarSide));
        avatar->setUser(*people[entry]);
        parts.container->addSubview(avatar);
    }
    return y + kActivityRowHeight;
}

UILabel* ActivityDetailViewController::peopleRowLable(Section section) const {
    // The row's parts stay in peopleRows_ after the section has left the page, so the test for
    // being shown keeps an old label from being handed out.
    return isSectionShown(section) ? peopleRows_[peopleRowIndex(section)].lable.get() : nullptr;
}

QVBaseView* ActivityDetailViewController::peopleRowContainer(Section section) const {
    return isSectionShown(section) ? peopleRows_[peopleRowIndex(section)].container.get() : nullptr;
}

double ActivityDetailViewController::setupActivityQRCodeView(double y) {
    bool made = false;
    QVBaseView& row = placeSection(Section::QRCode, y, kActivityQRRowHeight, made);
    // Nothing in this row depends on the activity's data, so once built it needs no update and
    // later passes just place it.
    if (made) {
        auto title = Style::label(CGRectMake(8, 14, width() - 88, 26), UIFont::systemFontOfSize(15), Style::kTextColor, &row);
        title->setText(NSLocalizedString("PUBLIC_ATOM_ACTIVTIY_QR"));
        // Starts where the title ends, 14 + 26 = 40, and leaves 14 pt below it, as much as above
        // the title. Both texts run up to the button's left edge at width() - 80.
        auto tip = Style::label(CGRectMake(8, 40, width() - 88, 26), UIFont::systemFontOfSize(14), Style::kDarkGrey, &row);
        tip->setText(NSLocalizedString("PUBLIC_ATOM_ACTIVTIY_QR_SCAN"));
        activityQRBtn_ = QVUtils::insertTextBtn(CGRectMake(width() - kActivityQRRowHeight, 0, kActivityQRRowHeight, kActivityQRRowHeight), "", &row);
        // The 36 pt picture sits in a button of 80 by 80, so the whole right end of the row can be
        // tapped.
        activityQRBtn_->setImage(Style::picture("qrcode_btn_default", CGSizeMake(36, 36)), UIControlStateNormal);
        activityQRBtn_->setImage(Style::picture("qrcode_btn_press", CGSizeMake(36, 36)), UIControlStateHighlighted);
        activityQRBtn_->addTarget(this, &ActivityDetailViewController::qrAction, UIControlEventTouchUpInside);
    }
    return y + kActivityQRRowHeight;
}

// The address over the three times, with the map button at the right; the lines move with the
// address's height.
double ActivityDetailViewController::setupActivityAddressView(double y) {
    // The 68 pt left out are the margin of 8 on the left and the 60 pt of the map button.
    const double textWidth = width() - 68;
    const UIFont addressFont = UIFont::systemFontOfSize(15);
    const UIFont timeFont = UIFont::systemFontOfSize(14);
    const std::string address = atom_->address.value_or("");
    const std::string start = activityTimeLine("PUBLIC_ACTIVITY_START_TIME", atom_->start_time);
    const double b = activityTextHeight(address, addressFont, textWidth);
    // The start line's height is used for all three time lines.
    const double e = activityTextHeight(start, timeFont, textWidth);
    // The 29 pt are 10 above the address, 3 before each of the three times and 10 at the bottom.
    // An address of 36 and time lines of 17 give 36 + 51 + 29 = 116.
    const double height = b + 3 * e + 29;
    bool made = false;
    QVBaseView& section = placeSection(Section::Address, y, height, made);
    if (made) {
        addressLables_[0] = Style::label(CGRectZero, addressFont, Style::kTextColor, &section);
        addressLables_[0]->setNumberOfLines(0);
        for (std::size_t line = 1; line < addressLables_.size(); ++line) {
            addressLables_[line] = Style::label(CGRectZero, timeFont, Style::kDarkGrey, &section);
        }
        activityLocationBtn_ = QVUtils::insertTextBtn(CGRectZero, "", &section);
        const std::shared_ptr<UIImage> pin = Style::picture("activity_id_icon", CGSizeMake(20, 20));
        activityLocationBtn_->setImage(pin, UIControlStateNormal);
        activityLocationBtn_->setImage(pin, UIControlStateHighlighted);
        activityLocationBtn_->setImage(Style::picture("activity_id_icon_disable", CGSizeMake(20, 20)),
                                       UIControlStateDisabled);
        // The line is a child of the button, so it moves along when the button is placed anew for
        // another address height.
        QVUtils::insertSPLine(CGRectMake(0, 0, Style::kHairline, kActivityLocationSide), Style::kHairlineColor,
                              activityLocationBtn_.get());
        activityLocationBtn_->addTarget(this, &ActivityDetailViewController::locationAction, UIControlEventTouchUpInside);
        // The pin shows no text; it opens the address's map.
        activityLocationBtn_->setAccessibilityLabel(NSLocalizedString("PUBLIC_ACTIVITY_MAP"));
    }
    // The order must match tops and addressLables_, which are walked with the same index. Mind the
    // keys, which look alike: the one with ENDD_TIME goes with end_time, the one with END_TIME
    // with the deadline.
    const std::string texts[] = {
        address, start, activityTimeLine("PUBLIC_ACTIVITY_ENDD_TIME", atom_->end_time),
        activityTimeLine("PUBLIC_ACTIVITY_END_TIME", atom_->activityDetails.get().deadline)};
    // With an address of 36 and time lines of 17 the tops are 10, 49, 69 and 89. The last line
    // ends at 106, 10 pt above the section's bottom of 116.
    const double tops[] = {10, b + 13, b + e + 16, b + 2 * e + 19};
    for (std::size_t line = 0; line < addressLables_.size(); ++line) {
        addressLables_[line]->setFrame(CGRectMake(8, tops[line], textWidth, line == 0 ? b : e));
        addressLables_[line]->setText(texts[line]);
    }
    // Centred in the part of the section left after the address's height b. For b 36 and a height
    // of 116 the top is 36 + (116 - 36 - 60) / 2 = 46.
    activityLocationBtn_->setFrame(
        CGRectMake(width() - kActivityLocationSide, b + (height - b - kActivityLocationSide) / 2, kActivityLocationSide, kActivityLocationSide));
    // The map needs a full position, so one missing coordinate is enough to disable the button and
    // show its other pin picture.
    activityLocationBtn_->setEnabled(atom_->loc_longitude.has_value() && atom_->loc_latitude.has_value());
    return y + height;
}

double ActivityDetailViewController::setupActivityAuthorView(double y) {
    auto& slot = sections_[static_cast<std::size_t>(Section::Author)];
    if (!slot) {
        auto author = std::make_shared<ActivityAuthorView>(width());
        // Both handlers are set once, with the view, and capture the page by plain pointer. The
        // page owns this view through its slot, so a shared pointer here would make the two keep
        // each other alive.
        author->tapHandle = [this] { authorDetailAction(); };
        author->callHandle = [this] { callAction(); };
        scrollView_->addSubview(author);
        // Moved last, because the handlers and the subview call above still use the local pointer.
        slot = std::move(author);
    }
    markShown(Section::Author);
    // Runs at every pass, for a new view as well as an old one, so the author's data and the
    // position are current.
    authorView()->update(*atom_, y, width());
    return y + ActivityAuthorView::kHeight;
}

ActivityAuthorView* ActivityDetailViewController::authorView() const {
    // Valid because setupActivityAuthorView stores this type in the slot; null while the section
    // has no view.
    return static_cast<ActivityAuthorView*>(sectionView(Section::Author));
}

double ActivityDetailViewController::setupActivityOperationView(double y) {
    bool made = false;
    QVBaseView& bar = placeSection(Section::OperationBar, y, kActivityOperationBarHeight, made);
    // Just the dividing line along the bottom is made here. The buttons come from
    // updateActivityOperationBtnState, which makes them as they are needed.
    if (made) {
        QVUtils::insertSPLine(CGRectMake(0, kActivityOperationBarHeight - Style::kHairline, width(), Style::kHairline),
                              Style::kHairlineColor, &bar);
    }
    // Must follow placeSection: the buttons are inserted into the bar and take their size and gaps
    // from its frame.
    updateActivityOperationBtnState();
    // The twins are laid out in the same pass, from the same list of operations, so that a change
    // such as review becoming allowed reaches both.
    updateNavOperationBtn();
    return y + kActivityOperationBarHeight;
}

}  // namespace quelto
