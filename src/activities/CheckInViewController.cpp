/*
 * Takes a check-in code on a built-in keypad, one digit per box, and sends it as soon as the last
 * box is filled. keysArray_ holds the typed digits and its size is the cursor: it tells which box
 * is filled next and which one delete empties. The code area is laid out first, because its height
 * decides where the keypad starts. An answer goes to the opener's handle and then, if the screen
 * still lives, to answered, which leaves or explains the refusal. The scan button offers the same
 * round to the scanner page.
 */
#include "activities/CheckInViewController.h"

#include "BaseUI-Kit/KeyView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/QVCheckInRequests.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVActivityCheckIn.h"
#include "settings/QRScanViewController.h"
#include "ui/UIDevice.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {

constexpr double kCodeTopBar = 64;
constexpr double kCodeTipFont = 15;
// Must stay equal to columns times rows, 3 * 4, as the layout derives each key's cell from its
// index.
constexpr int kKeypadKeys = 12;
constexpr int kKeypadColumns = 3;
constexpr int kKeypadRows = 4;

// The code area's margin: larger on a phone of 667 points or more.
double codeMargin() {
    const bool phone = UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
    // A 568 point phone gets 18, a 667 point one 38, and a tablet 18 at any height.
    return phone && UIScreen::mainScreen().bounds().size.height >= 667 ? 38 : 18;
}

// The key at keypad place `index`: the digits 1 to 9, an unused place, 0, then delete.
int keyTag(int index) {
    // Index 0 gives 1 and index 8 gives 9; index 10 gives 0 and index 11 delete. Index 9 would
    // give 10, which makeKey overrides.
    constexpr int kZeroPlace = 10;
    constexpr int kDeletePlace = 11;
    if (index == kZeroPlace) {
        return 0;
    }
    return index == kDeletePlace ? CheckInViewController::kDeleteTag : index + 1;
}

}  // namespace

void CheckInViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // A screen opened without a round gets an empty one, so that sending can read atom_ without a
    // null check; the id then goes out as 0.
    if (!atom_) {
        atom_ = std::make_shared<QVActivityCheckIn>();
    }
    view()->setBackgroundColor(UIColor::whiteColor());
    // The boxes are about to be built empty, and the count of typed digits has to agree with them.
    keysArray_.clear();
    setupNav();
    setupUI();
}

void CheckInViewController::setupNav() {
    UINavigationBar* bar = insertTitleBarWithBackButton(NSLocalizedString("ACTIVITY_MEMBER_CHECK_IN_TITLE"));
    const double width = view()->frame().size.width;
    // Sits 10 from the right edge and ends at 24 + 40 = 64, the bottom of the bar as kCodeTopBar
    // has it.
    auto scan = QVUtils::insertTextBtn(CGRectMake(width - 50, 24, 40, 40), "", bar);
    scan->setAccessibilityLabel(NSLocalizedString("QR_SCAN_TITLE"));
    scan->setImage(QVUtils::resizeImage(UIImage::imageNamed("scan_default"), CGSizeMake(26, 26)),
                   UIControlStateNormal);
    scan->setImage(QVUtils::resizeImage(UIImage::imageNamed("scan_press"), CGSizeMake(26, 26)),
                   UIControlStateHighlighted);
    scan->addTarget(this, &CheckInViewController::scanAction, UIControlEventTouchUpInside);
}

void CheckInViewController::setupUI() {
    setupNumPad(kCodeTopBar + setupCodeArea(codeMargin()));
}

// The four boxes with five equal gaps, the tip under them; gives the area's height.
double CheckInViewController::setupCodeArea(double margin) {
    const double width = view()->frame().size.width;
    // Boxes and gaps together fill the width. Were the four boxes 50 wide on a 320 screen, each of
    // the five gaps would be (320 - 200) / 5 = 24.
    const double gap = (width - kCodeLength * kBoxSide) / (kCodeLength + 1);
    // Starts with no height because the tip has not been measured yet; the real frame is set at
    // the end. The children are placed from the top, so they need no moving then.
    createBGView_ = QVUtils::insertView(CGRectMake(0, kCodeTopBar, width, 0), view());
    createBGView_->setBackgroundColor(QVColors::kAppGreen);
    keyViews_.clear();
    for (int place = 0; place < kCodeLength; ++place) {
        auto box = std::make_shared<KeyView>(CGRectMake(gap + (gap + kBoxSide) * place, margin, kBoxSide, kBoxSide));
        createBGView_->addSubview(box);
        keyViews_.push_back(std::move(box));
    }
    const std::string tip = NSLocalizedString("ACTIVITY_MEMBER_CHECK_IN_TIP");
    const UIFont font = UIFont::systemFontOfSize(kCodeTipFont);
    // The huge height stands for no limit, so only the width makes the tip wrap. The label must
    // have the same width and font, or the measured height would not fit it.
    const double tipHeight = QVUtils::computeTextSize(tip, font, CGSizeMake(width - 2 * gap, 1e6)).height;
    descriptionlable_ = QVUtils::insertLabel(CGRectMake(gap, 2 * margin + kBoxSide, width - 2 * gap, tipHeight), tip,
                                             createBGView_.get());
    descriptionlable_->setFont(font);
    descriptionlable_->setTextColor(UIColor::whiteColor());
    descriptionlable_->setTextAlignment(NSTextAlignment::Center);
    descriptionlable_->setNumberOfLines(0);
    // Three margins: above the boxes, between boxes and tip, and below the tip.
    const double height = 3 * margin + kBoxSide + tipHeight;
    createBGView_->setFrame(CGRectMake(0, kCodeTopBar, width, height));
    return height;
}

// Four rows of three keys, each column centred in its third, with five equal gaps down.
void CheckInViewController::setupNumPad(double top) {
    const CGSize size = view()->frame().size;
    // Chosen so that four keys and five gaps fill exactly what is left below `top`; the pad
    // therefore ends at the bottom of the view.
    const double gapDown = (size.height - top - kKeypadRows * kKeySide) / (kKeypadRows + 1);
    // Half the spare room in a third of the width. Adjacent keys are then 2 * inset + kKeySide
    // apart, which is that third again.
    const double inset = (size.width / kKeypadColumns - kKeySide) / 2;
    numPadView_ = QVUtils::insertView(
        CGRectMake(0, top, size.width, (kKeypadRows + 1) * gapDown + kKeypadRows * kKeySide), view());
    for (int index = 0; index < kKeypadKeys; ++index) {
        // Index 10, the zero key, lands in row 3, column 1: the middle of the bottom row.
        const int row = index / kKeypadColumns;
        const int column = index % kKeypadColumns;
        makeKey(index, CGRectMake(inset + (2 * inset + kKeySide) * column, gapDown + (gapDown + kKeySide) * row,
                                  kKeySide, kKeySide));
    }
}

std::shared_ptr<QVBtn> CheckInViewController::makeKey(int index, CGRect frame) {
    constexpr int kUnusedPlace = 9;
    const int tag = keyTag(index);
    auto key = QVUtils::insertTextBtn(frame, tag == kDeleteTag ? "" : std::to_string(tag), numPadView_.get());
    key->setTag(tag);
    key->addTarget(this, &CheckInViewController::numAction, UIControlEventTouchUpInside);
    if (index == kUnusedPlace) {
        // The hidden key keeps the grid regular. Its tag lies outside 0 to 9, so it cannot be
        // typed as a digit.
        key->setTag(-1);
        key->setHidden(true);
    } else if (tag == kDeleteTag) {
        key->setImage(UIImage::imageNamed("f2f_delete"), UIControlStateNormal);
        key->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
        key->setImage(UIImage::imageNamed("f2f_delete_press"), UIControlStateHighlighted);
        key->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    } else {
        key->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
        key->setTitleColor(QVColors::kAppGreen, UIControlStateNormal);
        key->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
        key->setBackgroundImage(QVUtils::createImageFromColor(UIColor::whiteColor()), UIControlStateNormal);
        key->setBackgroundImage(QVUtils::createImageFromColor(QVColors::kAppGreen), UIControlStateHighlighted);
        // A border in every state: the button sets its border colour at each state change.
        key->layer().borderWidth = 1;
        key->layer().borderColor = QVColors::kAppGreen;
        key->setNormalBorderColor(QVColors::kAppGreen);
        key->setHighlightBorderColor(QVColors::kAppGreen);
        key->setDisableBorderColor(QVColors::kAppGreen);
        // Half the side turns the square key into a circle; the clipping below cuts the background
        // images to it.
        key->layer().cornerRadius = kKeySide / 2;
        key->setClipsToBounds(true);
    }
    return key;
}

QVBtn* CheckInViewController::keyWithTag(int tag) const {
    // Before the pad is built the loop runs over an empty list and the answer is none.
    for (const auto& view : numPadView_ ? numPadView_->subviews() : std::vector<std::shared_ptr<UIView>>{}) {
        if (auto* key = dynamic_cast<QVBtn*>(view.get()); key && key->tag() == tag) {
            return key;
        }
    }
    return nullptr;
}

// Typing.

KeyView* CheckInViewController::getCurrentInputKeyView() const {
    // With two digits typed the next box is index 2; when the boxes are full there is none.
    return keysArray_.size() < keyViews_.size() ? keyViews_[keysArray_.size()].get() : nullptr;
}

KeyView* CheckInViewController::getCurrentDeleteKeyView() const {
    // With two digits typed the last filled box is index 1. The empty case is tested first, since
    // size - 1 would wrap round on an unsigned zero.
    return !keysArray_.empty() && keysArray_.size() <= keyViews_.size() ? keyViews_[keysArray_.size() - 1].get()
                                                                        : nullptr;
}

void CheckInViewController::numAction(UIControl* key) {
    // A null sender counts as -1 and is dropped by the range check below.
    const int tag = key ? key->tag() : -1;
    if (tag == kDeleteTag) {
        if (KeyView* box = getCurrentDeleteKeyView()) {
            // Box and digit go together, so that the size of keysArray_ keeps matching the number
            // of filled boxes.
            box->setKeyValue(KeyView::kEmptyKey);
            keysArray_.pop_back();
        }
        return;
    }
    KeyView* box = getCurrentInputKeyView();
    // Further digits are ignored while the boxes are full, so a code cannot outgrow them.
    if (tag < 0 || tag > 9 || !box) {
        return;
    }
    box->setKeyValue(tag);
    keysArray_.push_back(tag);
    // There is no send key. After a refusal, or with no network, the digits stay; deleting the
    // last one and typing again sends anew.
    if (box == keyViews_.back().get()) {
        sendCheckInCommand();
    }
}

// Sending: the digits in the order typed, leading zeros kept.

void CheckInViewController::sendCheckInCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    // Built as text, not as a number: 0, 4, 2, 7 becomes "0427", where a number would lose the
    // zero.
    std::string code;
    for (const int digit : keysArray_) {
        code += std::to_string(digit);
    }
    // The opener hears the answer even when this screen was left under the waiting indicator.
    QVCheckInRequests::sendCheckIn(
        atom_->id.value_or(0), code, atom_,
        [weak = weak_from_this(), handle = checkinHandle_](const RestRule::Outcome& outcome) {
            // Uses the copy of the handle taken at sending, not the member, and runs before the
            // screen's own part, which may close it.
            if (const auto result = QVCheckInRequests::resultOf(outcome); result && handle) {
                handle(*result);
            }
            // The locked pointer keeps the screen alive while answered runs, even if leaving drops
            // the last other owner.
            if (const auto self = std::static_pointer_cast<CheckInViewController>(weak.lock())) {
                self->answered(outcome);
            }
        });
}

void CheckInViewController::answered(const RestRule::Outcome& outcome) {
    hideWaittingView();
    const std::int32_t code = QVCheckInRequests::answerCode(outcome);
    // Having checked in already is treated like success: the screen closes without an alert.
    if (outcome.success || code == QVCheckInRequests::kAlreadyCheckedIn) {
        cancelAction();
        return;
    }
    // Typing again cannot help with a closed round, so the screen is left first and the alert
    // follows.
    if (code == QVCheckInRequests::kRoundClosed) {
        cancelAction();
        QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_MEMBER_CHECK_IN_CLOSED"));
        return;
    }
    // These refusals keep the screen open for another try. A code not named here gets the general
    // failure text.
    const char* refusal = code == QVCheckInRequests::kRepeat      ? "ACTIVITY_MEMBER_CHECK_IN_REPEAT"
                          : code == QVCheckInRequests::kWrongCode ? "ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED"
                                                                  : "ACTIVITY_MEMBER_CHECK_IN_FAILED";
    QVUtils::showAlert(std::nullopt, NSLocalizedString(refusal));
}

// The scanner checks in to this round alone; its success reaches this screen's opener.
void CheckInViewController::scanAction() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto scanner = std::make_shared<QRScanViewController>();
    scanner->setCheckInAtom(atom_);
    scanner->setCheckinHandle(checkinHandle_);
    navigation->pushViewController(std::move(scanner), true);
}

}  // namespace quelto
