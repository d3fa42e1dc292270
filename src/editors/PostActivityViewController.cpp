/*
 * Runs the activity form as a column of boxes in one scroll view, backed by the post being edited.
 * initPublishAtom or adoptDraft sets the post and the three dates, the setup methods create the
 * boxes, and refreshPictures sizes the picture grid before layoutBoxes stacks everything by the
 * boxes' heights. Controls, dates and the address text hold the user's input until captureForm
 * writes them into the post; updateDraft goes the other way. Because layout and filling
 * dereference the rows directly, the whole form has to be created before either runs.
 */
#include "editors/PostActivityViewController.h"

#include <algorithm>
#include <chrono>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/AnalyticsManager.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVGuideManager.h"
#include "core/QVUtils.h"
#include "editors/ChooseActivityMemberViewController.h"
#include "editors/PickerImageGridView.h"
#include "editors/QVChooseImage.h"
#include "editors/QVPostPreparation.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "BaseUI-Kit/QVImageView.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "shell/ViewController.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIViewAnimator.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr UIColor kActivityBackground = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kActivityText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kActivitySwitchOn = UIColor::fromRGB(241, 122, 93);
constexpr double kActivityHairline = 0.5;
// Icons of side 18 are centred in this square, and the labels of rows with an icon start at its
// right edge.
constexpr double kActivityIconArea = 40;
constexpr double kActivityIconSide = 18;
constexpr double kActivityMargin = 11;
constexpr double kActivityLabelWidth = 100;
// Width kept free at the right of a value row for its arrow, so that a long value does not run
// under it.
constexpr double kActivityNextArea = 20;
constexpr double kActivityDescriptionHeight = 140;
constexpr double kActivityFooterHeight = 40;
// Free space below the last visible row, included in the scroll height.
constexpr double kActivityContentExtra = 90;
constexpr double kActivityAdvanceSeconds = 0.5;

// A date without its seconds, as the rows show and the post keeps it.
Date withoutSeconds(Date date) { return std::chrono::floor<std::chrono::minutes>(date); }

Date activityNow() { return AppContext::current().clock().now(); }

// The parent keeps the box in its view tree; callers store the returned pointer when they need to
// move the box later.
std::shared_ptr<QVBaseView> makeBox(CGRect frame, UIView* parent, bool border) {
    auto box = QVUtils::insertView(frame, parent);
    box->setBackgroundColor(UIColor::whiteColor());
    if (border) {
        box->layer().borderWidth = kActivityHairline;
        box->layer().borderColor = QVColors::kLightGrey;
    }
    return box;
}

}  // namespace

PostActivityViewController::PostActivityViewController() = default;

PostActivityViewController::~PostActivityViewController() {
    // The scroll view is shared and may outlive the controller, so its pointer back is cleared. It
    // is null when the view was never loaded.
    if (scrollView_) {
        scrollView_->setDelegate(nullptr);
    }
}

void PostActivityViewController::viewDidLoad() {
    setupImageBrowerNotification();
    QVPostEditorViewController::viewDidLoad();
    // The guide measures the finished form: it reads the scroll view's content size and the frame
    // of the advanced row, so both must exist and be laid out by now.
    setupGuideView();
}

// The post.

void PostActivityViewController::initPublishAtom() {
    setAtomForPublish(QVPostPreparation::newPost(QVPublishAtom::kTypeActivity, nullptr));
    QVPublishAtom& post = *atomForPublish();
    // Zero means no limit on people.
    post.max_count = 0;
    QVActivityDetails& details = post.activityDetails.edit();
    details.organization = 1;
    details.activity_type = "0";
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    // Stays unset when nobody is signed in, and the row then shows an empty text.
    details.phone_no = me ? me->phone_account : std::nullopt;
    details.email = kPlaceholderEmail;
    post.allow_invite = true;
    post.recommend_friend = true;
    // Opened at 10:07:42, the form proposes a start at 10:37:00 and an end at 10:37 the next day,
    // with enrolment open until that end.
    beginDate_ = withoutSeconds(activityNow()) + std::chrono::minutes(30);
    endDate_ = beginDate_ + std::chrono::hours(24);
    enrollEndDate_ = endDate_;
}

// An activity is always a main-flow post; its pictures (as many as the editor takes) stay only
// while they are on the phone.
void PostActivityViewController::adoptDraft() {
    setPostType(kMainFlowPost);
    QVPublishAtom& post = *atomForPublish();
    QVPostPreparation::keepFoundMedia(post, kMaxPictures);
    // Each missing or unreadable time falls back on the one settled before it, so the order
    // matters: the start on half an hour from now, the end on the start plus 24 hours, the
    // deadline on the end. A draft with only a start of 09:00 gets 09:00 the next day for both
    // others.
    const Date start = withoutSeconds(activityNow()) + std::chrono::minutes(30);
    beginDate_ = withoutSeconds(IOS8601::dateFromISO8601(post.start_time).value_or(start));
    endDate_ = withoutSeconds(IOS8601::dateFromISO8601(post.end_time).value_or(beginDate_ + std::chrono::hours(24)));
    enrollEndDate_ = withoutSeconds(
        IOS8601::dateFromISO8601(post.activityDetails.get().deadline).value_or(endDate_));
}

void PostActivityViewController::updateDraft() {
    // Copies the post into controls that setupUI has already made. The dates come from the members
    // adoptDraft has set, not from the post's strings, so adoptDraft must have run first.
    const QVPublishAtom& post = *atomForPublish();
    activityNameField_->setText(post.title.value_or(""));
    descriptionTextView_->setText(post.text_content.value_or(""));
    addressText_ = post.address.value_or("");
    showAddress();
    callRow_.value->setText(post.activityDetails.get().phone_no.value_or(""));
    // A switch the post has never set reads as off.
    inviteRow_.control->setOn(post.allow_invite.value_or(false));
    recommendRow_.control->setOn(post.recommend_friend.value_or(false));
    approveRow_.control->setOn(post.check_applicant.value_or(false));
    showDates();
    showMemberCount();
    showPermission();
    updateCounter();
    // Comes last because it also lays out the form again for the draft's pictures.
    refreshPictures();
}

// The screen.

void PostActivityViewController::setupNav() { setupEditorBar(NSLocalizedString("PUBLIC_MENU_ACTIVITY")); }

void PostActivityViewController::setupUI() {
    view()->setBackgroundColor(kActivityBackground);
    // The scroll view already starts below the title bar; an automatic inset would push the
    // content down a second time.
    automaticallyAdjustsScrollViewInsets = false;
    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(
        CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight));
    scrollView_->setBackgroundColor(kActivityBackground);
    scrollView_->setDelegate(this);
    view()->addSubview(scrollView_);
    setupNameBox(size.width);
    setupDescriptionBox(size.width);
    setupPicturesBox(size.width);
    setupTimesBox(size.width);
    // Rows are created at y 0, and layoutBoxes gives them their real place once the heights above
    // them are known.
    addressRow_ = makeValueRow(scrollView_.get(), CGRectMake(0, 0, size.width, kRowHeight), "activity_id_icon",
                               "PUBLIC_ACTIVITY_ADDRESS", &PostActivityViewController::chooseAddress);
    addressRow_.view->layer().borderWidth = kActivityHairline;
    addressRow_.view->layer().borderColor = QVColors::kLightGrey;
    showAddress();
    setupAdvanceRows(size.width);
    showDates();
    showMemberCount();
    showPermission();
    callRow_.value->setText(atomForPublish()->activityDetails.get().phone_no.value_or(""));
    // Also does the first layout, which touches every box and row, so it must follow all the setup
    // calls.
    refreshPictures();
    // A tap on the background ends the typing and still reaches what lies under the finger.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, scrollView_.get())
        ->setCancelsTouchesInView(false);
}

void PostActivityViewController::setupNameBox(double width) {
    nameBox_ = makeBox(CGRectMake(0, kBoxGap, width, kRowHeight), scrollView_.get(), true);
    // Centred in the icon area and the row: (40 - 18) / 2 = 11 from the left and (56 - 18) / 2 =
    // 19 from the top.
    QVUtils::insertImgView(CGRectMake((kActivityIconArea - kActivityIconSide) / 2, (kRowHeight - kActivityIconSide) / 2,
                                      kActivityIconSide, kActivityIconSide),
                           UIImage::imageNamed("activity_title_icon"), nameBox_.get());
    activityNameField_ =
        QVUtils::insertTextField(CGRectMake(kActivityIconArea, 0, width - kActivityIconArea - kActivityMargin, kRowHeight),
                                 "", NSLocalizedString("PUBLIC_ACTIVITY_TITLE_PLACEHODLE"), nameBox_.get());
    activityNameField_->setBorderStyle(UITextBorderStyle::None);
    activityNameField_->setFont(UIFont::systemFontOfSize(14));
    activityNameField_->setTextColor(kActivityText);
    activityNameField_->setReturnKeyType(UIReturnKeyType::Done);
    activityNameField_->setDelegate(this);
    // The limit is applied on each edit through the control event, since the delegate only handles
    // the return key.
    activityNameField_->addTarget(
        this,
        [this](UIControl*) {
            QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxNameLength), activityNameField_.get());
        },
        UIControlEventEditingChanged);
}

void PostActivityViewController::setupDescriptionBox(double width) {
    descriptionBox_ = makeBox(CGRectMake(0, 0, width, kActivityDescriptionHeight), scrollView_.get(), false);
    descriptionTextView_ =
        QVUtils::insertTextView(CGRectMake(kActivityMargin, kActivityMargin, width - 2 * kActivityMargin,
                                           kActivityDescriptionHeight - 2 * kActivityMargin),
                                "", descriptionBox_.get());
    descriptionTextView_->setFont(UIFont::systemFontOfSize(15));
    descriptionTextView_->setTextColor(kActivityText);
    descriptionTextView_->setPlaceholder(NSLocalizedString("PUBLIC_ACTIVITY_DESCRIPTION_TIP"));
    descriptionTextView_->setDelegate(this);
}

void PostActivityViewController::setupPicturesBox(double width) {
    // The height starts at 0 and is taken from the grid in layoutBoxes, as it depends on the
    // number of pictures.
    picturesBox_ = makeBox(CGRectMake(0, 0, width, 0), scrollView_.get(), false);
    imageGridView_ = std::make_shared<PickerImageGridView>(CGRectMake(kActivityMargin, 0, width - 2 * kActivityMargin, 0));
    picturesBox_->addSubview(imageGridView_);
    footerBox_ = makeBox(CGRectMake(0, 0, width, kActivityFooterHeight), scrollView_.get(), false);
    QVUtils::insertSPLine(CGRectMake(0, 0, width, kActivityHairline), QVColors::kLightGrey, footerBox_.get());
    addImageIcon_ = QVUtils::insertImgView(CGRectMake(0, 0, kActivityIconArea, kActivityIconArea),
                                           UIImage::imageNamed("icon_add_desc_img_default"), footerBox_.get());
    addImageIcon_->setContentMode(UIViewContentMode::Center);
    // With the centred content mode the picture is drawn at its own size, so it is scaled to 20
    // while the whole 40 by 40 area still takes the tap.
    addImageIcon_->setImage(QVUtils::resizeImage(UIImage::imageNamed("icon_add_desc_img_default"), CGSizeMake(20, 20)));
    addImageIcon_->setUserInteractionEnabled(true);
    // The icon is what adds a picture; the hint beside it only says so.
    addImageIcon_->setAccessibilityLabel(NSLocalizedString("PUBLIC_ACTIVITY_IMAGE_TIP"));
    addImageIcon_->setAccessibilityTraits(UIAccessibilityTraitButton);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { addImageAction(); }, addImageIcon_.get());
    // The hint and the counter share this frame, one aligned left and the other right.
    const CGRect textFrame = CGRectMake(kActivityIconArea, 0, width - kActivityIconArea - kActivityMargin,
                                        kActivityFooterHeight);
    auto hint = QVUtils::insertLabel(textFrame, NSLocalizedString("PUBLIC_ACTIVITY_IMAGE_TIP"), footerBox_.get());
    hint->setFont(UIFont::systemFontOfSize(14));
    hint->setTextColor(QVColors::kLightGrey);
    countLable_ = QVUtils::insertLabel(textFrame, "", footerBox_.get());
    countLable_->setFont(UIFont::systemFontOfSize(14));
    countLable_->setTextColor(QVColors::kLightGrey);
    countLable_->setTextAlignment(NSTextAlignment::Right);
    // Reads the description view, so setupDescriptionBox must have run before this.
    updateCounter();
}

void PostActivityViewController::setupTimesBox(double width) {
    timesBox_ = makeBox(CGRectMake(0, 0, width, 2 * kRowHeight), scrollView_.get(), true);
    beginRow_ = makeValueRow(timesBox_.get(), CGRectMake(0, 0, width, kRowHeight), "activity_begin_time",
                             "PUBLIC_ACTIVITY_START_TIME", &PostActivityViewController::chooseBeginDate);
    endRow_ = makeValueRow(timesBox_.get(), CGRectMake(0, kRowHeight, width, kRowHeight), "activity_end_time",
                           "PUBLIC_ACTIVITY_ENDD_TIME", &PostActivityViewController::chooseEndDate);
    // Added after the two rows, because their white backgrounds would otherwise cover the line at
    // their shared edge.
    QVUtils::insertSPLine(CGRectMake(0, kRowHeight, width, kActivityHairline), QVColors::kLightGrey, timesBox_.get());
}

void PostActivityViewController::setupAdvanceRows(double width) {
    // All the rows start on the same frame; layoutAdvance stacks them under the advanced row.
    const CGRect row = CGRectMake(0, 0, width, kRowHeight);
    advanceRow_ = makeBox(row, scrollView_.get(), true);
    auto label = QVUtils::insertLabel(CGRectMake(kActivityMargin, 0, width / 2, kRowHeight),
                                      NSLocalizedString("PUBLIC_ACTIVITY_ADVANCE"), advanceRow_.get());
    label->setFont(UIFont::systemFontOfSize(17));
    label->setTextColor(kActivityText);
    advanceArrow_ = QVUtils::insertImgView(
        CGRectMake(width - kActivityMargin - 11, (kRowHeight - 11) / 2, 11, 11), UIImage::imageNamed("arrow_down_default"),
        advanceRow_.get());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { toggleAdvance(); }, advanceRow_.get());

    const auto bottomLine = [width](const std::shared_ptr<QVBaseView>& view) {
        QVUtils::insertSPLine(CGRectMake(0, kRowHeight - kActivityHairline, width, kActivityHairline),
                              QVColors::kLightGrey, view.get());
    };
    enrollRow_ = makeValueRow(scrollView_.get(), row, nullptr, "PUBLIC_ACTIVITY_END_TIME",
                              &PostActivityViewController::chooseEnrollEndDate);
    callRow_ = makeValueRow(scrollView_.get(), row, nullptr, "PUBLIC_ACTIVITY_CALL",
                            &PostActivityViewController::chooseCallNumber);
    memberRow_ = makeValueRow(scrollView_.get(), row, nullptr, "PUBLIC_ACTIVITY_PEOPLE_COUNT",
                              &PostActivityViewController::chooseMemberCount);
    permissionRow_ = makeValueRow(scrollView_.get(), row, nullptr, "PUBLIC_ACTIVITY_PERMISSION",
                                  &PostActivityViewController::permissionAction);
    // The post has to exist before the screen is built, as the switches take their first state
    // from it.
    const QVPublishAtom& post = *atomForPublish();
    inviteRow_ = makeSwitchRow(row, "PUBLIC_ACTIVITY_INVITATION", post.allow_invite.value_or(false));
    recommendRow_ = makeSwitchRow(row, "PUBLIC_ACTIVITY_RECOMMAND", post.recommend_friend.value_or(false));
    approveRow_ = makeSwitchRow(row, "PUBLIC_ACTIVITY_APPROVE", post.check_applicant.value_or(false));
    // The list holds pointers to the row members, so no shared pointer is copied while the lines
    // are added.
    for (const auto* view : {&enrollRow_.view, &callRow_.view, &memberRow_.view, &permissionRow_.view,
                             &inviteRow_.view, &recommendRow_.view, &approveRow_.view}) {
        bottomLine(*view);
    }
}

// Builds the label, the right-aligned value and the arrow, and makes the whole row the touch
// target. `icon` may be null, which moves the label to the margin. The caller keeps the returned
// row, through which the value is updated later.
PostActivityViewController::ValueRow PostActivityViewController::makeValueRow(
    UIView* parent, CGRect frame, const char* icon, const char* labelKey, void (PostActivityViewController::*action)()) {
    ValueRow row;
    row.view = makeBox(frame, parent, false);
    const double width = frame.size.width;
    double labelX = kActivityMargin;
    if (icon) {
        QVUtils::insertImgView(CGRectMake((kActivityIconArea - kActivityIconSide) / 2,
                                          (kRowHeight - kActivityIconSide) / 2, kActivityIconSide, kActivityIconSide),
                               UIImage::imageNamed(icon), row.view.get());
        labelX = kActivityIconArea;
    }
    auto label = QVUtils::insertLabel(CGRectMake(labelX, 0, kActivityLabelWidth, kRowHeight), NSLocalizedString(labelKey),
                                      row.view.get());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kActivityText);
    // In a row 375 wide with an icon the label starts at 40 and the value at 140, leaving 375 -
    // 140 - 20 = 215 for the value. Without an icon the value starts at 111 and gets 244.
    const double valueX = labelX + kActivityLabelWidth;
    row.value = QVUtils::insertLabel(CGRectMake(valueX, 0, width - valueX - kActivityNextArea, kRowHeight), "",
                                     row.view.get());
    row.value->setFont(UIFont::systemFontOfSize(15));
    row.value->setTextColor(kActivityText);
    row.value->setTextAlignment(NSTextAlignment::Right);
    auto next = QVUtils::insertImgView(CGRectMake(width - kActivityNextArea + 7, (kRowHeight - 10) / 2, 6, 10),
                                       UIImage::imageNamed("next_icon"), row.view.get());
    // One handler serves every value row: the member pointer is captured by value and called on
    // this controller.
    QVUtils::addTapGestureTarget(this, [this, action](UIGestureRecognizer*) { (this->*action)(); }, row.view.get());
    return row;
}

// Unlike a value row it has no tap action. The switch keeps its own state, which captureForm reads
// when the form is written to the post.
PostActivityViewController::SwitchRow PostActivityViewController::makeSwitchRow(CGRect frame, const char* labelKey,
                                                                               bool on) {
    SwitchRow row;
    row.view = makeBox(frame, scrollView_.get(), false);
    auto label = QVUtils::insertLabel(CGRectMake(kActivityMargin, 0, frame.size.width - 90, kRowHeight),
                                      NSLocalizedString(labelKey), row.view.get());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kActivityText);
    // Starts 71 from the right edge, so a width of 60 leaves the margin of 11 beside it.
    row.control = std::make_shared<UISwitch>(CGRectMake(frame.size.width - kActivityMargin - 60, (kRowHeight - 30) / 2, 60, 30));
    row.control->setOnTintColor(kActivitySwitchOn);
    row.control->setOn(on);
    row.view->addSubview(row.control);
    return row;
}

// Laying out: the boxes stand one under another, the gaps as the form wants them.
void PostActivityViewController::layoutBoxes() {
    // Each box is placed from the bottom edge of the one above, so the order of these calls must
    // match the order on screen. With a grid of height 0 the name box spans 15 to 71, the
    // description 71 to 211, the footer 211 to 251, the times 266 to 378, the address 393 to 449
    // and the advanced row 464 to 520.
    placeAt(*nameBox_, kBoxGap);
    placeAt(*descriptionBox_, CGRectGetMaxY(nameBox_->frame()));
    CGRect pictures = picturesBox_->frame();
    pictures.origin.y = CGRectGetMaxY(descriptionBox_->frame());
    // Takes the grid's present height, so the grid must have been updated before the layout.
    pictures.size.height = imageGridView_->frame().size.height;
    picturesBox_->setFrame(pictures);
    placeAt(*footerBox_, CGRectGetMaxY(pictures));
    placeAt(*timesBox_, CGRectGetMaxY(footerBox_->frame()) + kBoxGap);
    placeAt(*addressRow_.view, CGRectGetMaxY(timesBox_->frame()) + kBoxGap);
    placeAt(*advanceRow_, CGRectGetMaxY(addressRow_.view->frame()) + kBoxGap);
    // The advanced rows hang below the row just moved and have to follow at once, whether open or
    // closed.
    layoutAdvance(false);
}

// Applies expandAdvance_ without changing it, so it serves both a toggle and a plain new layout.
void PostActivityViewController::layoutAdvance(bool animated) {
    advanceArrow_->setImage(UIImage::imageNamed(expandAdvance_ ? "arrow_up_default" : "arrow_down_default"));
    const auto layout = [this] {
        double bottom = CGRectGetMaxY(advanceRow_->frame());
        // Hidden rows are placed too, so their frames stay right when the box above them moves.
        // The order here is the order on screen.
        for (UIView* row : {enrollRow_.view.get(), callRow_.view.get(), memberRow_.view.get(), permissionRow_.view.get(),
                            inviteRow_.view.get(), recommendRow_.view.get(), approveRow_.view.get()}) {
            placeAt(*row, bottom);
            row->setHidden(!expandAdvance_);
            bottom = CGRectGetMaxY(row->frame());
        }
        // Closed, the content ends at the advanced row, so no empty space can be scrolled to. With
        // that row ending at 520 the content is 610 high; open, seven rows of 56 bring it to 520 +
        // 392 + 90 = 1002.
        const double end = expandAdvance_ ? bottom : CGRectGetMaxY(advanceRow_->frame());
        scrollView_->setContentSize(CGSizeMake(scrollView_->frame().size.width, end + kActivityContentExtra));
    };
    if (animated) {
        UIViewAnimator::current().run(kActivityAdvanceSeconds, 0, layout, {});
    } else {
        layout();
    }
}

void PostActivityViewController::toggleAdvance() {
    expandAdvance_ = !expandAdvance_;
    layoutAdvance(true);
}

void PostActivityViewController::refreshPictures() {
    // The grid must have the post and redraw before layoutBoxes reads its height, otherwise the
    // boxes below would stand by the old pictures.
    imageGridView_->setAtom(atomForPublish());
    imageGridView_->updateUI();
    layoutBoxes();
}

// The guide over the form until it has been dismissed once.
void PostActivityViewController::setupGuideView() {
    // True once the guide has been dismissed, which dismissGuide records.
    if (QVGuideManager::sharedInstance().isGuide(QVGuideManager::kPublishActivity)) {
        return;
    }
    const CGSize content = scrollView_->contentSize();
    // The furthest scroll offset, or 0 when the form fits. Content 610 high in a view of 500 gives
    // 110.
    const double end = std::max(0.0, content.height - scrollView_->frame().size.height);
    scrollView_->setContentOffsetAnimated(CGPointMake(0, end), true);
    const CGRect bounds = view()->bounds();
    guideView_ = std::make_shared<UIView>(bounds);
    auto dim = QVUtils::insertView(bounds, guideView_.get());
    dim->setBackgroundColor(kActivityText);
    dim->setAlpha(0.8);
    dim->setUserInteractionEnabled(false);
    const std::shared_ptr<UIImage> picture = UIImage::imageNamed("guide_publish_advance");
    const CGSize size = picture ? picture->size() : CGSizeMake(0, 0);
    // Keeps the picture's proportions at full width: 750 by 300 becomes 375 by 150. A missing
    // picture has width 0 and gets height 0, which avoids a division by zero.
    const double height = size.width > 0 ? bounds.size.width * size.height / size.width : 0;
    // Turns the middle of the advanced row into screen coordinates. It uses the offset the scroll
    // is heading for, because the animated scroll may still be under way.
    const double middle = kTitleBarHeight + CGRectGetMidY(advanceRow_->frame()) - end;
    QVUtils::insertImgView(CGRectMake(0, middle - height / 2, bounds.size.width, height), picture, guideView_.get())
        ->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_GUIDE_ADVANCED_SETTINGS"));
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { dismissGuide(); }, guideView_.get());
    // Goes into the main view, not the scroll view, so it stays in place while the form scrolls
    // beneath it.
    view()->addSubview(guideView_);
}

void PostActivityViewController::dismissGuide() {
    // The check lets this run with no guide on screen; it is recorded as dismissed either way.
    if (guideView_) {
        guideView_->removeFromSuperview();
        guideView_.reset();
    }
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kPublishActivity, true);
}

// Typing.

void PostActivityViewController::tapAction() { view()->endEditing(true); }

bool PostActivityViewController::textFieldShouldReturn(UITextField* textField) {
    textField->resignFirstResponder();
    return true;
}

void PostActivityViewController::textViewDidChange(UITextView* textView) {
    // Text under composition is not cut and may pass the limit for a while; the cut comes with the
    // first change after the composition ends. Stopping at whole graphemes keeps an emoji from
    // being split at unit 2,500.
    if (!textView->markedTextRange() && UTF16::length(textView->text()) > kMaxDescriptionLength) {
        textView->setText(UTF16::prefixOfWholeGraphemes(textView->text(), kMaxDescriptionLength));
    }
    // Follows the cut, so the counter shows the length that was kept.
    updateCounter();
}

void PostActivityViewController::updateCounter() {
    // Counts UTF-16 units like the limit itself, so an emoji of two units adds 2.
    countLable_->setText(std::to_string(UTF16::length(descriptionTextView_->text())) + "/" +
                         std::to_string(kMaxDescriptionLength));
}

void PostActivityViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The description reports to the same delegate, so the comparison admits only the form's own
    // scrolling. Here only the name field loses the keyboard: a scroll not started by a finger
    // leaves the description open for typing.
    if (scrollView == scrollView_.get() && activityNameField_->isFirstResponder()) {
        view()->endEditing(true);
    }
}

void PostActivityViewController::scrollViewWillBeginDragging(UIScrollView* scrollView) {
    if (scrollView == scrollView_.get()) {
        // A drag by the finger closes the keyboard for any field.
        view()->endEditing(true);
    }
}

// Leaving.

bool PostActivityViewController::checkNeedShowSaveDraftAlertDialog() {
    QVPublishAtom& post = *atomForPublish();
    // Besides answering, this call brings the post up to date with the form, so a draft kept
    // afterwards holds what is on screen.
    captureForm(QVUtils::trimmedWhiteSpace(activityNameField_->text()),
                QVUtils::trimmedWhiteSpace(descriptionTextView_->text()));
    post.address = QVUtils::trimmedWhiteSpace(addressText_);
    // Only the description, the name and the address decide; dates, switches and pictures do not
    // count as something typed. All three were assigned just above, so the optionals can be
    // dereferenced.
    return !post.text_content->empty() || !post.title->empty() || !post.address->empty();
}

// `title` and `text` are stored as given, so the caller trims them first. The phone number and the
// permission are not read from their rows here.
void PostActivityViewController::captureForm(const std::string& title, const std::string& text) {
    QVPublishAtom& post = *atomForPublish();
    post.title = title;
    post.text_content = text;
    post.address = QVUtils::trimmed(addressText_);
    // Written in the ISO 8601 form that adoptDraft reads back when the draft is opened again.
    post.start_time = IOS8601::toIOS8601String(beginDate_);
    post.end_time = IOS8601::toIOS8601String(endDate_);
    post.activityDetails.edit().deadline = IOS8601::toIOS8601String(enrollEndDate_);
    // "无限制" has no digits and reads as 0, no limit.
    post.max_count = ChooseActivityMemberViewController::leadingCount(memberRow_.value->text());
    post.allow_invite = inviteRow_.control->isOn();
    post.recommend_friend = recommendRow_.control->isOn();
    post.check_applicant = approveRow_.control->isOn();
}

void PostActivityViewController::willLeave() {
    // Stops scroll calls from reaching the controller while it is going away. The destructor
    // clears the delegate again, which does no harm.
    if (scrollView_) {
        scrollView_->setDelegate(nullptr);
    }
}

void PostActivityViewController::photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) {
    QVViewController::photoBrowserDidFinishModalPresentation(photoBrowser);
    // The post's pictures may differ after the browser closes, so the grid is drawn again and the
    // boxes below it move.
    refreshPictures();
}

}  // namespace quelto
