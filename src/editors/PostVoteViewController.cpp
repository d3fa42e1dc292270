/*
 * Creates a vote post or takes over a draft, and shows it as a scrolling form: title, picture
 * switch, option block, then the rows below. Options live in two lists, one for text and one for
 * pictures, and isImageMode() decides which is on screen. The option block is never patched in
 * place: updateUIAfterOptionChanged() builds it again from the current list and then moves the
 * lower rows to fit. The post must exist before setupUI(), which reads from it, and setupUI() must
 * have run before updateDraft(), which fills the fields.
 */
#include "editors/PostVoteViewController.h"

#include <algorithm>
#include <chrono>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "editors/PermissionViewController.h"
#include "editors/PictureVoteItemView.h"
#include "editors/PostDescriptionViewController.h"
#include "editors/QVMultiImageChooser.h"
#include "editors/QVPostPreparation.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr UIColor kVoteLabelGrey = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kVoteFieldGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kVoteSwitchOn = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kVoteAddBlue = UIColor::fromRGB(111, 176, 228);
constexpr double kVoteTop = 5;
constexpr double kVoteSide = 6;
constexpr double kVoteFieldHeight = 36;
constexpr double kVoteNarrowLabel = 90;
constexpr double kVoteChooserFieldWidth = 160;
constexpr double kVoteRightGap = 12;
constexpr double kVoteIconSide = 14;
constexpr double kVoteHairline = 0.5;
// Empty scroll space under the last row, so the lower rows can be pulled further up the screen.
constexpr double kVoteContentExtra = 260;
// A pitch is the row height plus a gap of 10: text rows come out 36 high, the same as
// kVoteFieldHeight, and picture rows 70.
constexpr double kVoteTextPitch = 46;
constexpr double kVotePicturePitch = 80;
// Space for the add button: it starts 6 below the rows' total pitch and is 36 high, which leaves
// 12 under it.
constexpr double kVoteBlockExtra = 54;
constexpr double kVoteAddWidth = 200;

}  // namespace

PostVoteViewController::PostVoteViewController() = default;

PostVoteViewController::~PostVoteViewController() {
    // The scroll view holds a pointer back to this controller and may be released later, so the
    // link is cut here. The view is null if setupUI() never ran.
    if (scrollView_) {
        scrollView_->setDelegate(nullptr);
    }
}

void PostVoteViewController::viewDidLoad() {
    QVPostEditorViewController::viewDidLoad();
    setupImageBrowerNotification();
}

// The description comes back from its own screen into the vote.
void PostVoteViewController::viewWillAppear(bool animated) {
    QVPostEditorViewController::viewWillAppear(animated);
    // Appearing can come before the rows or the post exist, hence both tests.
    if (description_.field && atomForPublish()) {
        description_.field->setText(atomForPublish()->text_content.value_or(""));
    }
}

// Without a post the editor counts as being in text mode.
bool PostVoteViewController::isImageMode() const { return atomForPublish() && atomForPublish()->isImageVote(); }

// The vote.

// Now in seconds plus the count plus 1, moved past every id the editor holds: after a
// deletion that sum can repeat within the same second.
std::shared_ptr<QVVoteOption> PostVoteViewController::newOption(std::size_t count) const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             AppContext::current().clock().now().time_since_epoch())
                             .count();
    // At second 1000 the first two options get 1001 and 1002. If the first is deleted and another
    // added in that second, the sum is 1002 again, and the loop lifts it to 1003.
    std::int64_t id = static_cast<std::int64_t>(seconds) + static_cast<std::int64_t>(count) + 1;
    // Both lists are searched, so an id stays unique across the two modes. One pass is enough,
    // because the id only rises and ends above each held one.
    for (const OptionList* options : {&textOptionArray_, &imageOptionArray_}) {
        for (const auto& held : *options) {
            // Entries that are null or have no id cannot collide and are skipped.
            if (held && held->id) {
                id = std::max(id, *held->id + 1);
            }
        }
    }
    auto option = std::make_shared<QVVoteOption>();
    option->id = id;
    // The option carries just its id and is not yet in a list; adding it is up to the caller.
    return option;
}

// The count is taken before the push, so the first option of an empty list gets now + 1.
void PostVoteViewController::insertTextVoteOption() { textOptionArray_.push_back(newOption(textOptionArray_.size())); }

void PostVoteViewController::initPublishAtom() {
    // The post has to be stored first, since the lines below edit it through the accessor.
    setAtomForPublish(QVPostPreparation::newPost(QVPublishAtom::kTypeVote, parentAtomForPublish()));
    QVPublishAtom& vote = *atomForPublish();
    vote.vote_type = 0;
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    QVActivityDetails& contact = vote.activityDetails.edit();
    // With no signed-in user the phone number is left unset.
    contact.phone_no = me ? me->phone_account : std::nullopt;
    contact.email = kPlaceholderEmail;
    // The deadline starts out 168 hours, or seven days, from now.
    vote.end_time = IOS8601::toIOS8601String(AppContext::current().clock().now() + std::chrono::hours(24 * 7));
    vote.text_content = "";
    vote.voted.set(false);
    // A new vote opens with two blank options; the second gets a higher id because the first is
    // already in the list.
    insertTextVoteOption();
    insertTextVoteOption();
}

// The draft's options go to the list of its mode, within the mode's bound and, for pictures,
// only those still on the phone; the other list stays empty.
void PostVoteViewController::adoptDraft() {
    const QVPublishAtom& vote = *atomForPublish();
    // One flag picks both the target list and its bound, so the two cannot disagree. The
    // assignment replaces what the list held.
    const bool pictures = vote.isImageVote();
    (pictures ? imageOptionArray_ : textOptionArray_) =
        QVPostPreparation::foundVoteOptions(vote, pictures ? kMaxImageOptions : kMaxTextOptions);
}

void PostVoteViewController::updateDraft() {
    const QVPublishAtom& vote = *atomForPublish();
    voteTitleField_->setText(vote.title.value_or(""));
    votePicSwitch_->setOn(vote.isImageVote());
    description_.field->setText(vote.text_content.value_or(""));
    showDeadline();
    showPermission();
    // Rebuilds the option block from the list of the post's mode, so adoptDraft() has to fill that
    // list beforehand.
    updateUIAfterOptionChanged();
}

// The screen.

void PostVoteViewController::setupNav() { setupEditorBar(NSLocalizedString("POST_VOTE_TITLE")); }

void PostVoteViewController::setupUI() {
    view()->setBackgroundColor(UIColor::whiteColor());
    // The scroll view already starts below the title bar; an automatic inset would push its
    // content down a second time.
    automaticallyAdjustsScrollViewInsets = false;
    const CGSize size = view()->frame().size;
    // Has to exist before the rows are made, as they take their width from it and are inserted
    // into it.
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight));
    scrollView_->setDelegate(this);
    view()->addSubview(scrollView_);

    const FieldRow title = makeFieldRow("PUBLIC_VOTE_TITLE");
    voteTitleView_ = title.view;
    voteTitleField_ = title.field;
    const double fieldX = kVoteSide + kVoteNarrowLabel;
    // The title is typed in place, so its field is widened from the 160 points makeFieldRow()
    // gives it. At width 375 it starts at 96 and is 273 wide.
    voteTitleField_->setFrame(CGRectMake(fieldX, kVoteTop, size.width - fieldX - kVoteSide, kVoteFieldHeight));
    // A square as high as the field centres the 14-point icon with a margin of 11 on each side.
    auto icon = std::make_shared<UIView>(CGRectMake(0, 0, kVoteFieldHeight, kVoteFieldHeight));
    QVUtils::insertImgView(CGRectMake((kVoteFieldHeight - kVoteIconSide) / 2, (kVoteFieldHeight - kVoteIconSide) / 2,
                                      kVoteIconSide, kVoteIconSide),
                           UIImage::imageNamed("vote_icon"), icon.get());
    voteTitleField_->setLeftView(icon);
    placeAt(*voteTitleView_, kVoteTop);

    std::tie(votePicSwitchView_, votePicSwitch_) = makeSwitchRow("POST_PIC_SWITCH");
    placeAt(*votePicSwitchView_, CGRectGetMaxY(voteTitleView_->frame()));
    // Set before the target is attached, so the starting state cannot run picAction().
    votePicSwitch_->setOn(isImageMode());
    votePicSwitch_->addTarget(this, [this](UIControl*) { picAction(); }, UIControlEventValueChanged);
    // Anchor for what follows: the separator lies 5 below it and the option block starts 10 below
    // it.
    const double switchBottom = CGRectGetMaxY(votePicSwitchView_->frame());
    QVUtils::insertSPLine(CGRectMake(0, switchBottom + 5, size.width, kVoteHairline), QVColors::kLightGrey,
                          scrollView_.get());

    description_ = makeFieldRow("PUBLIC_VOTE_DESCRIPTION");
    description_.field->setText(atomForPublish()->text_content.value_or(""));
    deadline_ = makeFieldRow("PUBLIC_VOTE_END_TIME");
    // A post has either the permission row or the joined-visibility switch. The other one stays
    // null, which is why showPermission() and layoutRowsBelowOptions() test for null.
    if (postType() == kMainFlowPost) {
        permission_ = makeFieldRow("PUBLIC_VOTE_PERMISSION");
    } else {
        std::tie(voteJoinedVisableView_, voteJoinedVisableSwitch_) = makeSwitchRow("POST_JOINED_VISABLE");
        voteJoinedVisableView_->layer().borderWidth = 0;
        QVUtils::insertSPLine(CGRectMake(0, 0, size.width, kVoteHairline), QVColors::kLightGrey,
                              voteJoinedVisableView_.get());
        voteJoinedVisableSwitch_->addTarget(
            this, [this](UIControl* control) { visableStateChanged(static_cast<UISwitch*>(control)); },
            UIControlEventValueChanged);
    }
    showDeadline();
    showPermission();
    setupVoteOptionsView(switchBottom + 10);
    // Needs the frame of the option block, so it follows setupVoteOptionsView().
    layoutRowsBelowOptions();
    // Closes the keyboard on a tap, while buttons and fields under the finger still receive their
    // touches.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, scrollView_.get())
        ->setCancelsTouchesInView(false);
}

std::shared_ptr<UITextField> PostVoteViewController::makeField(CGRect frame, UIView* parent) {
    auto field = QVUtils::insertTextField(frame, "", "", parent);
    field->setBorderStyle(UITextBorderStyle::None);
    field->setFont(UIFont::systemFontOfSize(14));
    field->setTextColor(UIColor::darkGrayColor());
    field->setAdjustsFontSizeToFitWidth(true);
    field->setBackgroundColor(kVoteFieldGrey);
    // The border has the colour of the fill, so it does not show as a line.
    field->layer().borderWidth = kVoteHairline;
    field->layer().borderColor = kVoteFieldGrey;
    // Half the height gives round ends: radius 18 for a 36-point field.
    field->layer().cornerRadius = frame.size.height / 2;
    field->setReturnKeyType(UIReturnKeyType::Done);
    field->setDelegate(this);
    // The fields made here share one change handler, which has to tell them apart by the control
    // it is passed.
    field->addTarget(this, [this](UIControl* control) { textFieldDidChange(static_cast<UITextField*>(control)); },
                     UIControlEventEditingChanged);
    return field;
}

// Each label ends before its field or switch, which it names.
PostVoteViewController::FieldRow PostVoteViewController::makeFieldRow(const char* labelKey) {
    const double width = scrollView_->frame().size.width;
    FieldRow row;
    row.view = QVUtils::insertView(CGRectMake(0, 0, width, kRowHeight), scrollView_.get());
    auto label = QVUtils::insertLabel(CGRectMake(kVoteSide, 0, kVoteNarrowLabel, kRowHeight), NSLocalizedString(labelKey),
                                      row.view.get());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kVoteLabelGrey);
    // Right-aligned: at width 375 the field starts at 203, well clear of the label, which ends at
    // 96.
    row.field = makeField(CGRectMake(width - kVoteRightGap - kVoteChooserFieldWidth, kVoteTop, kVoteChooserFieldWidth,
                                     kVoteFieldHeight),
                          row.view.get());
    // The title row goes without the arrow, centred text and top line given to the others.
    // Wrapping the key in std::string compares the characters and not the pointers.
    if (std::string(labelKey) != "PUBLIC_VOTE_TITLE") {
        row.field->setTextAlignment(NSTextAlignment::Center);
        // The arrow stands inside the field's right end, and the text ends before it.
        auto arrow = std::make_shared<QVImageView>(CGRectMake(kVoteChooserFieldWidth - kVoteIconSide - 8,
                                                              (kVoteFieldHeight - kVoteIconSide) / 2, kVoteIconSide,
                                                              kVoteIconSide));
        arrow->setImage(UIImage::imageNamed("next_icon"));
        row.field->setRightView(std::move(arrow));
        QVUtils::insertSPLine(CGRectMake(0, 0, width, kVoteHairline), QVColors::kLightGrey, row.view.get());
    }
    return row;
}

std::pair<std::shared_ptr<QVBaseView>, std::shared_ptr<UISwitch>> PostVoteViewController::makeSwitchRow(
    const char* labelKey) {
    const double width = scrollView_->frame().size.width;
    auto view = QVUtils::insertView(CGRectMake(0, 0, width, kRowHeight), scrollView_.get());
    // At width 375 the switch starts at 312, and the label below is then 300 wide and ends at 306,
    // 6 points before it.
    const CGRect switchFrame = CGRectMake(width - kVoteRightGap - 51, (kRowHeight - 31) / 2, 51, 31);
    auto label = QVUtils::insertLabel(CGRectMake(kVoteSide, 0, switchFrame.origin.x - 2 * kVoteSide, kRowHeight),
                                      NSLocalizedString(labelKey), view.get());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kVoteLabelGrey);
    auto control = std::make_shared<UISwitch>(switchFrame);
    control->setOnTintColor(kVoteSwitchOn);
    view->addSubview(control);
    return {view, control};
}

// The option block, built again from the list of the present mode.
void PostVoteViewController::setupVoteOptionsView(double top) {
    // Null on the first call, when there is no old block to take away.
    if (voteOptionView_) {
        voteOptionView_->removeFromSuperview();
    }
    // Both lists are emptied, whichever mode is on, so neither keeps rows of the removed block.
    optionFields_.clear();
    pictureItems_.clear();
    const double width = scrollView_->frame().size.width - 2 * kVoteSide;
    const bool pictures = isImageMode();
    const OptionList& options = pictures ? imageOptionArray_ : textOptionArray_;
    const double pitch = pictures ? kVotePicturePitch : kVoteTextPitch;
    const double count = static_cast<double>(options.size());
    // Two text options give 46 * 2 + 54 = 146. An empty list still gives 54, enough for the add
    // button.
    voteOptionView_ = QVUtils::insertView(CGRectMake(kVoteSide, top, width, pitch * count + kVoteBlockExtra),
                                          scrollView_.get());
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Relative to the block, not to the scroll view: the second text row starts at 5 + 46 = 51
        // and ends at 87.
        const CGRect frame = CGRectMake(0, kVoteTop + static_cast<double>(i) * pitch, width, pitch - 10);
        if (pictures) {
            addPictureOptionRow(options[i], frame);
            // Numbers shown to the user start at 1; back() is the item that the call above has
            // just appended.
            pictureItems_.back()->setNumber(i + 1);
        } else {
            addTextOptionRow(options[i], frame);
        }
    }
    addOptionBtn_ = QVUtils::insertTextBtn(CGRectMake((width - kVoteAddWidth) / 2, pitch * count + 6, kVoteAddWidth,
                                                      kVoteFieldHeight),
                                           NSLocalizedString("PUBLIC_VOTE_ADD_ITEM"), voteOptionView_.get());
    addOptionBtn_->setBackgroundColor(kVoteAddBlue);
    addOptionBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    addOptionBtn_->layer().cornerRadius = kVoteFieldHeight / 2;
    addOptionBtn_->addTarget(this, [this](UIControl*) { addVoteOptionAction(); }, UIControlEventTouchUpInside);
    // The button disappears once the list reaches its maximum: a size above max - 1 means max or
    // more.
    addOptionBtn_->setHidden(pictures ? imageOptionArray_.size() > kMaxImageOptions - 1
                                      : textOptionArray_.size() > kMaxTextOptions - 1);
}

void PostVoteViewController::addTextOptionRow(const std::shared_ptr<QVVoteOption>& option, CGRect frame) {
    const double side = frame.size.height;
    // The remove button takes a square at the right end, so a row 363 wide and 36 high leaves 327
    // for the field.
    auto field = makeField(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width - side, side), voteOptionView_.get());
    field->setPlaceholder(NSLocalizedString("PUBLIC_VOTE_ITEM_TIP"));
    field->setText(option->name.value_or(""));
    auto dot = std::make_shared<UIView>(CGRectMake(0, 0, side, side));
    QVUtils::insertImgView(CGRectMake((side - 8) / 2, (side - 8) / 2, 8, 8), UIImage::imageNamed("option_point"),
                           dot.get());
    field->setLeftView(dot);
    auto remove = QVUtils::insertBgImgBtn(
        CGRectMake(CGRectGetMaxX(field->frame()), frame.origin.y, side, side),
        QVUtils::resizeImage(UIImage::imageNamed("icon_remove_user_normal"), CGSizeMake(20, 20)), voteOptionView_.get());
    remove->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
    remove->setContentMode(UIViewContentMode::Center);
    // The button remembers the option and not its index, because indexes shift when the block is
    // rebuilt. The weak pointer keeps the button from holding a removed option alive; a tap then
    // does nothing.
    remove->addTarget(
        this,
        [this, weak = std::weak_ptr(option)](UIControl*) {
            if (const auto chosen = weak.lock()) {
                removeOption(chosen);
            }
        },
        UIControlEventTouchUpInside);
    // Pairs the field with its option so that an edit can be traced back to it. This comes last
    // because the move empties `field`, whose frame placed the remove button.
    optionFields_.emplace_back(option, std::move(field));
}

// Leaves the item unnumbered; setupVoteOptionsView() numbers it right afterwards through
// pictureItems_.back().
void PostVoteViewController::addPictureOptionRow(const std::shared_ptr<QVVoteOption>& option, CGRect frame) {
    auto item = std::make_shared<PictureVoteItemView>(frame, option);
    item->setChooseHandle([this](const std::shared_ptr<QVVoteOption>& chosen) { imagesBrowerFromVoteImageOption(chosen); });
    item->setDeleteHandle([this](const std::shared_ptr<QVVoteOption>& chosen) { deleteImageOption(chosen); });
    voteOptionView_->addSubview(item);
    pictureItems_.push_back(std::move(item));
}

void PostVoteViewController::layoutRowsBelowOptions() {
    double bottom = CGRectGetMaxY(voteOptionView_->frame());
    // The order here is the order on screen. A row that was not created is skipped and the next
    // one moves up into its place.
    for (QVBaseView* row : {description_.view.get(), deadline_.view.get(), permission_.view.get(),
                            voteJoinedVisableView_.get()}) {
        if (row) {
            placeAt(*row, bottom);
            bottom = CGRectGetMaxY(row->frame());
        }
    }
    // The content height follows the option block, so the form scrolls further as options are
    // added.
    scrollView_->setContentSize(CGSizeMake(scrollView_->frame().size.width, bottom + kVoteContentExtra));
}

void PostVoteViewController::updateUIAfterOptionChanged() {
    // Passes the block's own top, so it is rebuilt where it stood; the value is read before the
    // old block is removed.
    setupVoteOptionsView(voteOptionView_->frame().origin.y);
    layoutRowsBelowOptions();
}

void PostVoteViewController::showDeadline() {
    const auto end = IOS8601::dateFromISO8601(atomForPublish()->end_time);
    // A deadline that cannot be parsed shows as an empty field.
    deadline_.field->setText(end ? IOS8601::stringWithoutSecondFromDate(*end) : "");
}

void PostVoteViewController::showPermission() {
    // Null for posts outside the main flow, which have no permission row.
    if (permission_.field) {
        permission_.field->setText(QVContactsManager::sharedInstance().getPermissionString(*atomForPublish()));
    }
}

void PostVoteViewController::tapAction() { view()->endEditing(true); }

// Scrolling closes the keyboard, so it does not cover the rows being brought into view.
void PostVoteViewController::scrollViewDidScroll(UIScrollView* /*scrollView*/) { view()->endEditing(true); }

bool PostVoteViewController::textFieldShouldReturn(UITextField* textField) {
    // The Done key just ends editing; the text itself is handled by textFieldDidChange() while
    // typing.
    textField->resignFirstResponder();
    return true;
}

}  // namespace quelto
