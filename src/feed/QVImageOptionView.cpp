/*
 * Draws one option of a picture vote as a tile: thin lines, the picture, and over its lower edge a
 * strip that depends on the vote's state. setupUI may run again on the same tile: it keeps the
 * lines and the picture view but builds the strip anew, with a tick while the vote is open and a
 * result bar with the count once it is closed. A tap on the strip flips the choice and reports it
 * through selectChange; a tap on the picture posts a notification to browse it. Pictures can
 * arrive late, so each update makes the earlier loads void.
 */
#include "feed/QVImageOptionView.h"

#include <filesystem>
#include <system_error>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVImageLoadTask.h"
#include "core/QVImageLoadTaskManager.h"
#include "core/QVUtils.h"
#include "feed/QVCardCount.h"
#include "feed/QVCardStyle.h"
#include "feed/QVVoteCard.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "services/ALAsset.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// The strip's height while the vote is open; closed, it depends on the caption.
constexpr double kOptionOpenStripHeight = 50;
// As tall as the open strip, so the tick fills the strip's right end.
constexpr double kOptionTickSide = 50;
constexpr double kOptionBarHeight = 10;

std::string optionCaptionOf(const QVVoteOption& option) {
    return option.media_files ? option.media_files->file_description.value_or("") : std::string();
}

// Only a file inside the app's home is read for a picture.
bool isLocalPictureInHome(const std::optional<std::string>& path) {
    // With an error code, a failing file query makes the answer false instead of throwing. The
    // home check comes first, so a path outside it never reaches the file system.
    std::error_code error;
    return path && AppContext::current().home().contains(*path) &&
           std::filesystem::is_regular_file(*path, error);
}

std::shared_ptr<UILabel> insertOptionStripLabel(CGRect frame, const std::string& text,
                                                const UIFont& font, UIView& parent) {
    auto label = QVUtils::insertLabel(frame, text, &parent);
    // Zero lines means no limit, so a long caption wraps within its frame.
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    return label;
}

}  // namespace

QVImageOptionView::QVImageOptionView(CGRect frame) : QVBaseView(frame) {}

QVImageOptionView::~QVImageOptionView() = default;

void QVImageOptionView::setupUI() {
    if (!atom || !option) {
        return;
    }
    const CGSize tile = frame().size;
    // The picture keeps 6 points free above, below and on one side: on the right with alignLeft,
    // else on the left. A tile of 160 by 148 gives a picture of 154 by 136.
    const CGRect picture = CGRectMake(alignLeft ? 0 : 6, 6, tile.width - 6, tile.height - 12);
    if (!imageView_) {
        makeLinesAndPicture();
    }
    placeLines();
    imageView_->setFrame(picture);
    updateImage();
    // The vote may have closed since the last call, and the two strips hold different views, so
    // the old one goes before either is built.
    dropStrip();
    if (QVVoteCard::isVoteOpen(*atom)) {
        setupOpenStrip(picture.size, optionCaptionOf(*option));
    } else {
        setupResultStrip(picture.size, optionCaptionOf(*option));
    }
}

// The frames stay empty here; setupUI and placeLines set them on each call, so a tile whose size
// changed is laid out again. The lines are added before the picture and so lie under it.
void QVImageOptionView::makeLinesAndPicture() {
    topLine_ = QVUtils::insertSPLine(CGRectZero, QVCardStyle::kLineColor, this);
    rightLine_ = QVUtils::insertSPLine(CGRectZero, QVCardStyle::kLineColor, this);
    imageView_ = std::make_shared<QVImageView>();
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    // The strip is a subview of the picture, so its tap too depends on the picture taking touches.
    imageView_->setUserInteractionEnabled(true);
    addSubview(imageView_);
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { optionTapAction(); }, imageView_.get());
}

void QVImageOptionView::placeLines() {
    const CGSize size = frame().size;
    topLine_->setFrame(CGRectMake(0, 0, size.width, 0.5));
    rightLine_->setFrame(CGRectMake(size.width - 0.5, 0, 0.5, size.height));
    // drawBottomLine may differ from the last call, so a line left from then is taken away.
    if (!drawBottomLine) {
        if (bottomLine_) {
            bottomLine_->removeFromSuperview();
            bottomLine_.reset();
        }
        return;
    }
    if (!bottomLine_) {
        // Under the picture, as the other lines.
        bottomLine_ = QVUtils::insertSPLine(CGRectZero, QVCardStyle::kLineColor, this);
        // The line was just added above the picture, which already exists by now; inserting it
        // again moves it below.
        insertSubviewBelowSubview(bottomLine_, imageView_.get());
    }
    bottomLine_->setFrame(CGRectMake(0, size.height - 0.5, size.width, 0.5));
}

// Removing the strip takes its subviews off the screen with it. The pointers to them are reset as
// well, so that updateCheck finds no tick of an earlier strip.
void QVImageOptionView::dropStrip() {
    if (markView_) {
        markView_->removeFromSuperview();
    }
    markView_.reset();
    checkBtn_.reset();
    barView_.reset();
    barFillView_.reset();
    countLable_.reset();
}

std::shared_ptr<QVBaseView> QVImageOptionView::insertStrip(CGRect frame) {
    markView_ = QVUtils::insertView(frame, imageView_.get());
    // The transparency is in the colour, not in the view's alpha, so the labels and the tick on
    // the strip stay fully opaque.
    markView_->setBackgroundColor(QVCardStyle::kTextColor.colorWithAlphaComponent(0.5));
    return markView_;
}

void QVImageOptionView::setupOpenStrip(CGSize picture, const std::string& caption) {
    auto strip = insertStrip(CGRectMake(0, picture.height - kOptionOpenStripHeight, picture.width,
                                        kOptionOpenStripHeight));
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { markResponse(); }, strip.get());
    if (!caption.empty()) {
        // The 60 points are the left margin of 10 and the tick's 50: on a picture 154 wide the
        // caption runs from 10 to 104, where the tick begins.
        insertOptionStripLabel(CGRectMake(10, 0, picture.width - 60, kOptionOpenStripHeight),
                               caption, UIFont::boldSystemFontOfSize(14), *strip);
    }
    checkBtn_ = std::make_shared<QVBtn>(
        CGRectMake(picture.width - kOptionTickSide, 0, kOptionTickSide, kOptionTickSide));
    // The button only shows the state. Taking no touches, it leaves a tap on it to the strip,
    // whose handler changes the choice.
    checkBtn_->setUserInteractionEnabled(false);
    strip->addSubview(checkBtn_);
    updateCheck();
}

void QVImageOptionView::setupResultStrip(CGSize picture, const std::string& caption) {
    const double captionHeight = caption.empty() ? 0 : 40;
    // With a caption the strip is 70 high and the bar sits at 40 + (70 - 40 - 10) / 2 = 50.
    // Without one it is 36 high and the bar sits at 13, centred in it.
    const double stripHeight = caption.empty() ? 36 : 70;
    auto strip =
        insertStrip(CGRectMake(0, picture.height - stripHeight, picture.width, stripHeight));
    insertOptionStripLabel(CGRectMake(10, 0, picture.width - 20, captionHeight), caption,
                           UIFont::boldSystemFontOfSize(14), *strip);
    // The 56 points taken off are the left margin of 10, the count's 36 and 10 at the right. On a
    // picture 154 wide the bar runs from 10 to 108 and the count from there to 144.
    const CGRect bar =
        CGRectMake(10, captionHeight + (stripHeight - captionHeight - kOptionBarHeight) / 2,
                   picture.width - 56, kOptionBarHeight);
    barView_ = QVUtils::insertView(bar, strip.get());
    barView_->setBackgroundColor(QVColors::kLightGrey);
    barView_->layer().borderWidth = 0.5;
    barView_->layer().borderColor = QVColors::kLightGrey;
    barView_->layer().cornerRadius = 2;
    barView_->setClipsToBounds(true);
    barView_->setAlpha(0.6);
    // Beside the bar, not in it, so the bar's dimming leaves the colour whole.
    const auto index = static_cast<std::int64_t>(QVVoteCard::optionIndex(*atom, *option));
    // The option's share of the bar: a ratio of 0.25 on a bar 98 wide fills 24.5 points.
    barFillView_ = QVUtils::insertView(
        CGRectMake(bar.origin.x, bar.origin.y,
                   QVVoteCard::resultRatio(*atom, *option) * bar.size.width, kOptionBarHeight),
        strip.get());
    barFillView_->setBackgroundColor(QVBaseCard::getOptionColor(index));
    barFillView_->layer().borderWidth = 0.5;
    barFillView_->layer().borderColor = QVBaseCard::getOptionBorderColor(index);
    countLable_ = insertOptionStripLabel(
        CGRectMake(CGRectGetMaxX(bar), bar.origin.y, 36, kOptionBarHeight),
        std::to_string(QVCardCount::shown(option->count)), UIFont::systemFontOfSize(14), *strip);
    countLable_->setTextAlignment(NSTextAlignment::Center);
}

void QVImageOptionView::updateCheck() {
    // The button exists only on an open vote's strip; on a result strip this does nothing.
    if (checkBtn_ && option) {
        // A choice not set yet counts as not ticked, here and in markResponse, so the first tap
        // always ticks.
        const bool ticked = option->choosed.get().value_or(false);
        checkBtn_->setImage(
            UIImage::imageNamed(ticked ? "image_vote_select" : "image_vote_no_select"),
            UIControlStateNormal);
        checkBtn_->setAccessibilityTraits(UIAccessibilityTraitsOfTick(ticked));
    }
}

void QVImageOptionView::markResponse() {
    if (!option) {
        return;
    }
    option->choosed.set(!option->choosed.get().value_or(false));
    updateCheck();
    // Called last, so the handler sees the new choice, with the tick already drawn.
    if (selectChange) {
        selectChange(option);
    }
}

void QVImageOptionView::optionTapAction() {
    NotificationCenter::defaultCenter().post(
        Notification{QVViewController::kImageBrowerFromImageVoteOption,
                     std::any(QVViewController::VoteOptionObject{option, atom}),
                     nullptr,
                     {}});
}

// Takes the first source there is: the album asset's thumbnail, then a local file in the app's
// home, then the server's thumbnail. Only the first is shown at once; the other two start from the
// placeholder.
void QVImageOptionView::updateImage() {
    if (!imageView_ || !option || !option->media_files) {
        return;
    }
    imageView_->cancelCurrentImageLoad();
    // Cancelling does not reach a local picture still being loaded, so a new number marks it as
    // stale: a load started as 3 finds 4 when it comes back and is dropped.
    ++localLoads_;
    const QVMediaFile& file = *option->media_files;
    auto placeholder = UIImage::imageNamed(GlobalData::sharedInstance().defultImage);
    if (file.asset) {
        imageView_->setImage(file.asset->aspectRatioThumbnail());
    } else if (isLocalPictureInHome(file.localURL)) {
        imageView_->setImage(placeholder);
        loadLocalPicture(*file.localURL);
    } else {
        imageView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForPublish(file),
                                    placeholder);
    }
}

void QVImageOptionView::loadLocalPicture(const std::string& path) {
    auto task = std::make_shared<QVImageLoadTask>(path);
    // The task must not keep the tile alive, so it holds a weak pointer. shared_from_this needs
    // the tile to be owned by a shared pointer already, so setupUI cannot run on a tile that is
    // not.
    std::weak_ptr<QVImageOptionView> weakTile =
        std::static_pointer_cast<QVImageOptionView>(shared_from_this());
    task->setResultHandle(
        [weakTile, load = localLoads_](bool succeeded, std::shared_ptr<UIImage> image) {
            // After a failure the placeholder set by updateImage stays.
            if (!succeeded) {
                return;
            }
            // The number is compared on the main queue, at the moment the picture would be shown;
            // a check made earlier could be outdated by an updateImage in between.
            DispatchQueue::main().async([weakTile, load, image = std::move(image)] {
                const auto tile = weakTile.lock();
                if (tile && tile->localLoads_ == load && tile->imageView_) {
                    tile->imageView_->setImage(image);
                }
            });
        });
    // The task is handed over only once its result handler is set, so a quick result is not lost.
    QVImageLoadTaskManager::sharedInstance().insertTask(task);
}

}  // namespace quelto
