/*
 * Builds the QR card of a check-in, an activity or a user, from asking for the share URL to saving
 * the picture. The setters store the thing and its kind in qrType_, and the later steps branch on
 * that number, so it has to be set before the view loads. viewDidLoad starts the request, and
 * urlReceived passes the answer either to setupUI, which builds the card and fills in its texts,
 * or to setupRetryView, whose button starts the request again. qrURL_ holds the URL received until
 * generateQRImage, for a check-in, replaces it with the longer text that is drawn.
 */
#include "settings/QRCodeViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "foundation/DispatchQueue.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAssetsLibrary.h"
#include "settings/QRCodeDrawing.h"
#include "settings/QRCodeText.h"
#include "settings/QRURLGenerate.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/ViewRenderer.h"

namespace quelto {

namespace {

constexpr UIColor kCardText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kCardOrange = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kCardPressedOrange = UIColor::fromRGB(239, 102, 72);
constexpr UIColor kCardPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr double kCardMargin = 20;
constexpr double kCardLine = 5;
constexpr double kCardHeader = 60;
// Leaves 15 pt between the header, which ends at 60, and the code.
constexpr double kCardCodeTop = 75;
constexpr double kCardSaveHeight = 87;
// Upper limit for the container's y in setupUI: on tall screens the card stays up here instead of
// sinking to the middle.
constexpr double kCardHighestTop = 100;

// A filled orange button of `title` with rounded corners, as the card's save and retry buttons.
std::shared_ptr<QVBtn> cardButton(CGRect frame, const char* title, UIView* parent) {
    // The callers keep no pointer to the button; it lives by its place in `parent`.
    auto button = QVUtils::insertTextBtn(frame, NSLocalizedString(title), parent);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    // The colours are set as images, one per state, so the button darkens while it is pressed.
    button->setBackgroundImage(QVUtils::createImageFromColor(kCardOrange), UIControlStateNormal);
    button->setBackgroundImage(QVUtils::createImageFromColor(kCardPressedOrange), UIControlStateHighlighted);
    button->layer().cornerRadius = 5;
    // Without clipping, the background image would paint over the rounded corners.
    button->setClipsToBounds(true);
    return button;
}

// The string keys of a kind's bar title and hint.
struct KindTexts {
    const char* barTitle;
    const char* tip;
};

// The default serves kUserType and also a number that is no known kind, so both strings are set
// whatever `qrType` holds.
KindTexts kindTexts(std::uint64_t qrType) {
    switch (qrType) {
        case QRCodeViewController::kCheckInType:
            return {"ACTIVITY_CHECKIN_QR_SCAN_TITLE", "ACTIVITY_CHECKIN_QR_SCAN_TIP"};
        case QRCodeViewController::kActivityType:
            return {"ACTIVITY_QR_SCAN_TITLE", "ACTIVITY_QR_SCAN_TIP"};
        default:
            return {"MY_PAGE_QRCODE", "MY_PAGE_QRCODE_TIP"};
    }
}

// The common look of the card's title, its hint and the retry message. The text starts empty;
// updateText or setupRetryView fills it in.
std::shared_ptr<UILabel> cardLabel(CGRect frame, NSTextAlignment alignment, UIView* parent) {
    auto label = QVUtils::insertLabel(frame, "", parent);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kCardText);
    label->setTextAlignment(alignment);
    return label;
}

// A card set up by `set` and pushed.
template <class Set>
void pushCard(UINavigationController* navigation, Set set) {
    // Without a navigation controller nothing is made, and `set` does not run.
    if (navigation) {
        // `set` has to run before the push, because viewDidLoad picks its title and its request by
        // the kind.
        auto card = std::make_shared<QRCodeViewController>();
        set(*card);
        navigation->pushViewController(std::move(card), true);
    }
}

}  // namespace

void QRCodeViewController::push(UINavigationController* navigation, std::shared_ptr<QVActivityCheckIn> checkIn) {
    pushCard(navigation, [&](QRCodeViewController& card) { card.setCheckinAtom(std::move(checkIn)); });
}

void QRCodeViewController::push(UINavigationController* navigation, std::shared_ptr<QVPublishAtom> activity) {
    pushCard(navigation, [&](QRCodeViewController& card) { card.setActivityAtom(std::move(activity)); });
}

void QRCodeViewController::push(UINavigationController* navigation, std::shared_ptr<QVUser> user) {
    pushCard(navigation, [&](QRCodeViewController& card) { card.setUserAtom(std::move(user)); });
}

// The setters leave the other two things in place, so qrType_ alone decides which one is used.
// Each must change the thing and the kind together: a kind whose thing is null sends no request.
void QRCodeViewController::setCheckinAtom(std::shared_ptr<QVActivityCheckIn> checkIn) {
    checkinAtom_ = std::move(checkIn);
    qrType_ = kCheckInType;
}

void QRCodeViewController::setActivityAtom(std::shared_ptr<QVPublishAtom> activity) {
    activityAtom_ = std::move(activity);
    qrType_ = kActivityType;
}

void QRCodeViewController::setUserAtom(std::shared_ptr<QVUser> user) {
    userAtom_ = std::move(user);
    qrType_ = kUserType;
}

void QRCodeViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The bar stays empty until the card is built; the screen goes by its kind's title from the
    // start all the same (what the screen reader names it by).
    setTitle(NSLocalizedString(kindTexts(qrType_).barTitle));
    UINavigationBar* bar = insertTitleBarWithBackButton("");
    // The title label belongs to the bar and is only borrowed here. updateText checks it for null
    // before giving it the title.
    navTitleLable_ = bar->findViewOfType<UILabel>();
    requestQRCodeURL();
}

// Runs for the first attempt and again for each retry. The callback holds the screen weakly, so a
// pending request does not keep it alive, and an answer that finds it gone is dropped.
void QRCodeViewController::requestQRCodeURL() {
    showWaittingViewWithTitle(NSLocalizedString("QR_GENERATE_ING"));
    auto received = [weak = weak_from_this()](const std::optional<std::string>& shareURL) {
        if (const auto self = std::static_pointer_cast<QRCodeViewController>(weak.lock())) {
            self->urlReceived(shareURL);
        }
    };
    // Only one branch runs, so `received` is moved at most once. Each test also checks the thing
    // itself, since it is dereferenced for the request.
    if (qrType_ == kUserType && userAtom_) {
        QRURLGenerate::generateQRURLForUser(*userAtom_, std::move(received));
    } else if (qrType_ == kActivityType && activityAtom_) {
        QRURLGenerate::generateQRURLForActivity(*activityAtom_, std::move(received));
    } else if (qrType_ == kCheckInType && checkinAtom_) {
        QRURLGenerate::generateQRURLForCheckIn(*checkinAtom_, std::move(received));
    } else {
        // Nothing was asked for, so no answer will come to take the waiting view down.
        hideWaittingView();
    }
}

// The waiting view goes first, as both outcomes need the screen. A missing URL leads to the retry
// view and leaves qrURL_ as it was.
void QRCodeViewController::urlReceived(const std::optional<std::string>& shareURL) {
    hideWaittingView();
    if (!shareURL) {
        setupRetryView();
        return;
    }
    // Must be stored before setupUI, which draws the code from it. Overwriting it also drops the
    // suffix an earlier build may have added.
    qrURL_ = *shareURL;
    setupUI();
}

// The card is built once per share URL received, so a check-in's suffix is added once.
std::shared_ptr<UIImage> QRCodeViewController::generateQRImage(int size) {
    if (qrType_ == kCheckInType && checkinAtom_) {
        // This changes the member as well as the picture: a second call without a fresh URL would
        // append the id and code again. A missing id is written as 0 and a missing code as empty
        // text.
        qrURL_ = QRCodeText::forCheckIn(qrURL_, checkinAtom_->id.value_or(0), checkinAtom_->code.value_or(""));
    } else if (qrType_ != kActivityType && qrType_ != kUserType) {
        return nullptr;
    }
    return QRCodeDrawing::drawing(qrURL_, size, 2);
}

// Works from the view's frame at this moment. The order matters: the container comes before the
// card inside it, and the labels and image views before updateText, which fills them.
void QRCodeViewController::setupUI() {
    const CGSize size = view()->frame().size;
    const double width = size.width - 2 * kCardMargin;
    // The card proper is as tall as the screen is wide, with the save area below it: on a 320 pt
    // wide screen 320 + 87 = 407.
    const double height = size.width + kCardSaveHeight;
    view()->setBackgroundColor(kCardPageGrey);
    // Centres the container in the space under the 64 pt bar, but no lower than 100. With a height
    // of 407, a 480 pt screen gives (480 - 407 - 64) / 2 + 64 = 68.5, while a 568 pt screen gives
    // 112.5 and is held at 100.
    containerView_ = QVUtils::insertView(
        CGRectMake(kCardMargin, std::min((size.height - height - 64) / 2 + 64, kCardHighestTop), width, height), view());
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer().cornerRadius = 5;
    containerView_->layer().borderWidth = 0.5;
    containerView_->layer().borderColor = QVColors::kLightGrey;
    // Cuts the card and the save area to the rounded corners.
    containerView_->setClipsToBounds(true);

    // A view of its own inside the container, because qrSaveAction renders exactly this view and
    // so leaves the save button out.
    qrCardView_ = QVUtils::insertView(CGRectMake(0, 0, width, size.width + kCardLine), containerView_.get());
    qrCardView_->setBackgroundColor(UIColor::whiteColor());
    QVUtils::insertTopLayerToView(qrCardView_.get(), kCardLine, QVColors::kAppGreen);
    QVUtils::insertBottomLayerToView(qrCardView_.get(), kCardLine, QVColors::kAppGreen);
    setupHeader(width);
    // Leaves 40 pt on both sides of the code: on a 320 pt screen the card is 280 wide and the code
    // 200. The image is asked for at twice that, 400 pixels, which matches the scale of 2 used
    // when saving.
    const double codeSide = size.width - 120;
    qrImageView_ = QVUtils::insertImgView(CGRectMake(40, kCardCodeTop, codeSide, codeSide),
                                          generateQRImage(static_cast<int>(2 * codeSide)), qrCardView_.get());
    qrImageView_->setBackgroundColor(UIColor::whiteColor());
    tipLable_ = cardLabel(CGRectMake(0, kCardCodeTop + codeSide + 15, width, 20), NSTextAlignment::Center,
                          qrCardView_.get());
    // Starts 5 pt above the card's foot and so overlaps its last strip on screen. The saved
    // picture is made from the card alone, without this overlap. On a 320 pt screen the area runs
    // from 320 to 407, the container's full height.
    setupSaveArea(*containerView_, qrCardView_->frame().size.height - kCardLine, width);
    // Over the save area, which reaches the container's foot.
    QVUtils::insertSPLine(CGRectMake(0, height - kCardLine, width, kCardLine), QVColors::kAppGreen,
                          containerView_.get());
    // Comes last, since it writes to the labels and the icon made above.
    updateText();
}

void QRCodeViewController::setupHeader(double cardWidth) {
    // Made without a picture; updateText chooses it by kind.
    qrTypeImageView_ = QVUtils::insertImgView(CGRectMake(20, 15, 30, 30), nullptr, qrCardView_.get());
    // Starts 10 pt after the icon, which ends at 50, and stops 30 pt before the card's right edge.
    titleLable_ = cardLabel(CGRectMake(60, 15, cardWidth - 90, 30), NSTextAlignment::Left, qrCardView_.get());
    QVUtils::insertSPLine(CGRectMake(0, kCardHeader - 0.5, cardWidth, 0.5), QVColors::kLightGrey, qrCardView_.get());
}

// Below the card and not saved with it: the save button.
void QRCodeViewController::setupSaveArea(QVBaseView& container, double top, double width) {
    auto area = QVUtils::insertView(CGRectMake(0, top, width, kCardSaveHeight), &container);
    area->setBackgroundColor(UIColor::whiteColor());
    cardButton(CGRectMake(30, 15, width - 60, 42), "GLOBAL_SAVE", area.get())
        ->addTarget(this, &QRCodeViewController::qrSaveAction, UIControlEventTouchUpInside);
}

// Needs setupUI to have run: the card's labels and icon are used without a null check. It can be
// called again after the thing's texts have changed; the code itself is not redrawn.
void QRCodeViewController::updateText() {
    const KindTexts texts = kindTexts(qrType_);
    std::string title;
    if (qrType_ == kCheckInType) {
        title = checkinAtom_ ? checkinAtom_->reason.value_or("") : "";
        // A missing reason and an empty one both get the default title. An activity or user
        // without a name shows an empty title instead.
        title = title.empty() ? NSLocalizedString("ACTIVITY_NEW_CHECK_IN_LABLE_TITLE_DEFAULT") : title;
    } else if (qrType_ == kActivityType) {
        title = activityAtom_ ? activityAtom_->title.value_or("") : "";
    } else {
        title = userAtom_ ? userAtom_->nickname.value_or("") : "";
    }
    if (navTitleLable_) {
        navTitleLable_->setText(NSLocalizedString(texts.barTitle));
    }
    titleLable_->setText(title);
    tipLable_->setText(NSLocalizedString(texts.tip));
    if (qrType_ != kUserType) {
        qrTypeImageView_->setImage(UIImage::imageNamed("icon_new_activity"));
        return;
    }
    // The user's own picture, round with a thin white ring.
    qrTypeImageView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(userAtom_ ? userAtom_->icon_url : std::nullopt),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    // Half of the icon's 30 pt width, 15, turns the square into a circle; the clipping below cuts
    // the picture to it.
    qrTypeImageView_->layer().cornerRadius = qrTypeImageView_->frame().size.width / 2;
    qrTypeImageView_->layer().borderWidth = 1;
    qrTypeImageView_->layer().borderColor = UIColor::whiteColor();
    qrTypeImageView_->setClipsToBounds(true);
}

// The retry view.

void QRCodeViewController::setupRetryView() {
    const CGSize size = view()->frame().size;
    // Begins under the 64 pt bar, so the back button stays within reach.
    failedView_ = QVUtils::insertView(CGRectMake(0, 64, size.width, size.height - 64), view());
    failedView_->setBackgroundColor(kCardPageGrey);
    // Measured inside failedView_. The message ends at this height and the button starts there: on
    // a 568 pt screen at 252.
    const double middle = (size.height - 64) / 2;
    auto message = cardLabel(CGRectMake(10, middle - 80, size.width - 20, 80), NSTextAlignment::Center,
                             failedView_.get());
    // Zero lets the message wrap over as many lines as it needs.
    message->setNumberOfLines(0);
    TextAttributes style;
    // Attributed text carries its own font and colour, so the label's are repeated in the style.
    style.font = message->font();
    style.foregroundColor = kCardText;
    style.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    message->setAttributedText(NSAttributedString(NSLocalizedString("QR_GENERATE_FAIL"), style));
    cardButton(CGRectMake((size.width - 220) / 2, middle, 220, 42), "GLOBAL_RETRY", failedView_.get())
        ->addTarget(this, &QRCodeViewController::retryGenerateQRCodeAction, UIControlEventTouchUpInside);
}

// Removes the old retry view first, so a second failure shows a new one instead of stacking it on
// the last.
void QRCodeViewController::retryGenerateQRCodeAction() {
    if (failedView_) {
        failedView_->removeFromSuperview();
        failedView_.reset();
    }
    requestQRCodeURL();
}

// The card alone, at twice its size, into the album.
void QRCodeViewController::qrSaveAction() {
    // Before the card is built there is nothing to render, and the user gets the failure alert.
    const std::shared_ptr<UIImage> card = qrCardView_ ? ViewRenderer::imageOfView(*qrCardView_, 2.0) : nullptr;
    if (!card) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("QR_SAVE_RESULT_FAIL"));
        return;
    }
    // The library answers on its own queue; the alert shows on the main queue.
    ALAssetsLibrary::defaultAssetsLibrary().writeImageToSavedPhotosAlbum(
        card, [](const std::optional<std::string>& assetURL, const std::string& /*error*/) {
            // Success is judged by the asset URL alone; the error text is not shown.
            const bool saved = assetURL.has_value();
            DispatchQueue::main().async([saved] {
                QVUtils::showAlert(std::nullopt, NSLocalizedString(saved ? "QR_SAVE_RESULT_OK" : "QR_SAVE_RESULT_FAIL"));
            });
        });
}

}  // namespace quelto
