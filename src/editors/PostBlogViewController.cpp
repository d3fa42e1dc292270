/*
 * Builds the blog editor's screen, creates or reopens its post, limits the text and hands the
 * result to the publish manager. The post from atomForPublish is the shared state: pictures, clip
 * and groups are written to it as they change, while the typed text stays in the text view until
 * saving or the draft question copies it over, trimmed. The post type decides the title, the
 * atom's type and which extra row appears. The rows are created without a final position, and
 * updateUI then stacks them, so it has to run after each change of a row's height or visibility.
 */
#include "editors/PostBlogViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/AnalyticsManager.h"
#include "core/QVUtils.h"
#include "editors/PickerImageView.h"
#include "editors/QVMultiImageChooser.h"
#include "editors/QVPostPreparation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "media/QVRecordHold.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "shell/ViewController.h"
#include "ui/MGLine.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UIScrollView.h"
#include "ui/UITextView.h"
#include "ui/UIViewAnimator.h"
#include "ui/UIWindow.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

// Used twice in setupUI, as the top of the scroll view and as part of what is taken off its
// height, so the view ends exactly where the record button begins.
constexpr double kBlogScrollTop = QVViewController::kTitleBarHeight + 24;
constexpr double kBlogSideInset = 10;
constexpr double kBlogRowGap = 5;
constexpr double kBlogTextBoxHeight = 100;
constexpr double kBlogCounterHeight = 20;
constexpr double kBlogLayoutSeconds = 0.3;
constexpr double kBlogBorderHeight = 0.5;

}  // namespace

PostBlogViewController::PostBlogViewController() = default;

PostBlogViewController::~PostBlogViewController() = default;

void PostBlogViewController::viewDidLoad() {
    QVPostEditorViewController::viewDidLoad();
    // Comes after the base class has done its own loading.
    setupImageBrowerNotification();
}

// The post.

void PostBlogViewController::initPublishAtom() {
    // The post type must be settled before this runs, since it picks the atom's type. Only a
    // notice is marked to stay on top; for other posts to_top is left untouched.
    const bool notice = postType() == kActivityNotice;
    setAtomForPublish(QVPostPreparation::newPost(notice ? QVPublishAtom::kTypeActivityNotice : QVPublishAtom::kTypeBlog,
                                                 parentAtomForPublish()));
    if (notice) {
        atomForPublish()->to_top = true;
    }
}

// A draft made inside an activity reopens as a post inside it; its pictures (as many as the
// editor takes) and its clip stay only while they are still on the phone.
void PostBlogViewController::adoptDraft() {
    QVPublishAtom& post = *atomForPublish();
    // The atom type is tested as a bit mask, so a parent counts as an activity when that bit is
    // set, whatever other bits it carries. A draft without a parent becomes a main-flow post.
    const bool inActivity = post.parent && (post.parent->getAtomType() & QVPublishAtom::kAtomActivity);
    setPostType(inActivity ? kPostInActivity : kMainFlowPost);
    QVPostPreparation::keepFoundMedia(post, kMaxPictures);
}

void PostBlogViewController::updateDraft() {
    // Brings every widget in line with the post. It needs the views from setupUI, and the
    // restacking comes last because an audio card made here unhides its row.
    inputTextView_->setText(atomForPublish()->text_content.value_or(""));
    updateCounter();
    refreshPictures();
    if (atomForPublish()->getSingleAudioAtom()) {
        setupAudioCard();
    }
    // Only a main-flow post has this row, so it is tested before use.
    if (permissionBox_) {
        permissionBox_->setMiddleItems({QVContactsManager::sharedInstance().getPermissionString(*atomForPublish())});
    }
    updateUI(false);
}

// The screen.

void PostBlogViewController::setupNav() {
    setupEditorBar(NSLocalizedString(postType() == kActivityNotice ? "PUBLIC_MENU_NOTICE" : "POST_BLOG_TITLE"));
}

void PostBlogViewController::setupUI() {
    view()->setBackgroundColor(UIColor::whiteColor());
    automaticallyAdjustsScrollViewInsets = false;
    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(
        CGRectMake(0, kBlogScrollTop, size.width, size.height - kBlogScrollTop - kRecordButtonHeight));
    scrollView_->setDelegate(this);
    view()->addSubview(scrollView_);
    // The order of these calls matters. The text box, the grid and the audio row go into the
    // scroll view created above, and updateUI below dereferences all three. The extra row may be
    // missing, as it is for a notice, which gets neither kind.
    setupRecordButton();
    setupTextBox();
    setupPickView();
    setupAudioBox();
    if (postType() == kMainFlowPost) {
        setupPermissionBox();
    } else if (postType() == kPostInActivity) {
        setupJoinedVisableBox();
    }
    updateUI(false);
    // A tap anywhere closes the keyboard, and still reaches what lies under the finger: the text
    // input takes the focus, a picture opens.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, view())
        ->setCancelsTouchesInView(false);
}

void PostBlogViewController::setupTextBox() {
    const double width = scrollView_->frame().size.width - 2 * kBlogSideInset;
    inputBGView_ = QVUtils::insertView(CGRectMake(kBlogSideInset, kBlogRowGap, width, kBlogTextBoxHeight), scrollView_.get());
    inputBGView_->setBackgroundColor(UIColor::whiteColor());
    // The text view stops 20 points short of its 100-point box, leaving that strip for the
    // counter.
    inputTextView_ = std::make_shared<UITextView>(CGRectMake(0, 0, width, kBlogTextBoxHeight - kBlogCounterHeight));
    inputTextView_->setFont(UIFont::systemFontOfSize(15));
    inputTextView_->setKeyboardType(UIKeyboardType::Twitter);
    inputTextView_->setShowsHorizontalScrollIndicator(false);
    inputTextView_->setDelegate(this);
    inputBGView_->addSubview(inputTextView_);
    // Shown in light grey exactly while the text is empty.
    inputTextView_->setPlaceholder(NSLocalizedString("POST_TEXT_PLACE_HOLDER"));
    numLable_ = QVUtils::insertLabel(CGRectMake(0, kBlogTextBoxHeight - kBlogCounterHeight, width - kBlogSideInset, kBlogCounterHeight),
                                     "", inputBGView_.get());
    numLable_->setFont(UIFont::systemFontOfSize(14));
    numLable_->setTextColor(QVColors::kLightGrey);
    numLable_->setTextAlignment(NSTextAlignment::Right);
    updateCounter();
}

// Walks down from the text box, giving each visible row a new y and keeping its x, width and
// height. The text box ends at 5 + 100 = 105, so the grid starts at 110; if the grid were 80 high,
// the next row would start at 195. A hidden audio row takes no space, so set its visibility before
// calling this.
void PostBlogViewController::updateUI(bool animated) {
    const auto stack = [this] {
        double bottom = CGRectGetMaxY(inputBGView_->frame());
        const auto place = [&bottom](UIView& row) {
            CGRect frame = row.frame();
            frame.origin.y = bottom + kBlogRowGap;
            row.setFrame(frame);
            bottom = CGRectGetMaxY(frame);
        };
        place(*pickView_);
        const bool withClip = !audioBox_->isHidden();
        if (withClip) {
            place(*audioBox_);
        }
        if (MGLine* row = extraRow()) {
            // With a clip, the row above already draws a bottom border, so this row's top border
            // is made clear.
            row->setTopBorder(withClip ? UIColor::clearColor() : QVColors::kLightGrey, kBlogBorderHeight);
            place(*row);
        }
        // Half as much again as the rows need, so they can be scrolled further up: rows ending at
        // 300 give a content height of 450.
        scrollView_->setContentSize(CGSizeMake(scrollView_->frame().size.width, bottom * 1.5));
    };
    if (animated) {
        UIViewAnimator::current().run(kBlogLayoutSeconds, 0, stack, {});
    } else {
        stack();
    }
}

// setupUI creates at most one of the two rows, so the order of the test does not matter; the
// result is null when there is neither.
MGLine* PostBlogViewController::extraRow() const {
    return permissionBox_ ? permissionBox_.get() : joinedVisableBox_.get();
}

void PostBlogViewController::tapAction() { inputTextView_->resignFirstResponder(); }

void PostBlogViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The text view reports its scrolling to this delegate too. Scrolling inside the text must not
    // close the keyboard the user is typing with, so only other scrolling does.
    if (scrollView != inputTextView_.get()) {
        view()->endEditing(true);
    }
}

// The text: at most 1,000 UTF-16 units.

bool PostBlogViewController::textViewShouldBeginEditing(UITextView* /*textView*/) {
    updateCounter();
    return true;
}

bool PostBlogViewController::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                                            const std::string& text) {
    const std::size_t length = UTF16::length(textView->text());
    // Capped at the text's length, because the subtraction below is unsigned and would wrap round
    // on a longer range.
    const std::size_t replaced = std::min(range.length, length);
    const std::size_t after = length - replaced + UTF16::length(text);
    // An edit that makes the text no longer is always taken, so a text past the limit can
    // still be shortened.
    return after <= kMaxTextLength || after <= length;
}

void PostBlogViewController::textViewDidChange(UITextView* textView) {
    // While marked text is present the input method is still composing, and cutting then would
    // disturb it. The cut waits for the change that leaves no marked text.
    if (!textView->markedTextRange() && UTF16::length(textView->text()) > kMaxTextLength) {
        textView->setText(UTF16::prefixOfWholeGraphemes(textView->text(), kMaxTextLength));
    }
    updateCounter();
}

void PostBlogViewController::updateCounter() {
    const std::size_t length = UTF16::length(inputTextView_->text());
    // Capped for display: a composition that reaches 1,004 units for a moment still reads
    // 1000/1000.
    numLable_->setText(std::to_string(std::min(length, kMaxTextLength)) + "/" + std::to_string(kMaxTextLength));
}

// Sending and leaving.

void PostBlogViewController::saveAction() {
    QVPublishAtom& post = *atomForPublish();
    // Trimmed before the test, so a post of spaces alone with no media is refused with a message.
    // A post with media may go without text.
    post.text_content = QVUtils::trimmedWhiteSpace(inputTextView_->text());
    if (post.text_content->empty() && post.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{}).empty()) {
        QVUtils::showAlert(NSLocalizedString("POST_EMPTY"), "");
        return;
    }
    const std::shared_ptr<QVPublishAtom> queued = QVPublishManager::sharedInstance().publish(atomForPublish());
    AnalyticsManager::sharedInstance().postBlogEvent(*queued);
    finishPublishing(ViewController::kGoToShowAfterPost);
}

bool PostBlogViewController::checkNeedShowSaveDraftAlertDialog() {
    QVPublishAtom& post = *atomForPublish();
    // Asking the question also stores the trimmed text in the post, so that a draft kept
    // afterwards has what was typed.
    post.text_content = QVUtils::trimmedWhiteSpace(inputTextView_->text());
    return !post.text_content->empty() ||
           !post.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{}).empty();
}

void PostBlogViewController::willLeave() {
    // Lets go of the hold before playback is stopped, so the editor keeps no recording under way
    // once it is left.
    recordHold_.reset();
    AudioManager::sharedInstance().stopAudio();
}

UIViewController* PostBlogViewController::getImageBrowerContainViewController() {
    UIWindow* window = view()->window();
    // Falls back to the navigation controller when the view is in no window or the window has no
    // root screen.
    return window && window->rootViewController() ? window->rootViewController() : navigationController();
}

void PostBlogViewController::photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) {
    QVViewController::photoBrowserDidFinishModalPresentation(photoBrowser);
    refreshPictures();
}

}  // namespace quelto
