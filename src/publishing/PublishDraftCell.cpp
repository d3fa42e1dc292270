/*
 * Builds one row of the draft list as plain subviews of a container. setDraft() stores the draft
 * and updateUI() throws the old container away, then picks a layout from the draft's kind bits.
 * Each layout works out the height of its block, derives the top that centres it in the row, and
 * walks that top down line by line, ending with the date. Widths are taken from tableViewWidth_ at
 * that moment, so the width must be set before the draft. A blog's cached picture arrives later,
 * through a load task whose result hops back to the main queue.
 */
#include "publishing/PublishDraftCell.h"

#include <filesystem>
#include <system_error>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVImageLoadTask.h"
#include "core/QVImageLoadTaskManager.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAsset.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kDraftTextColor = UIColor::fromRGB(50, 50, 50);
constexpr double kDraftSideInset = 6;
// A blog's text column starts right of its picture.
constexpr double kDraftTextColumnLeft = 94;

// An absent text and an empty one count the same: no line is reserved for either.
bool draftHasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// A cached picture is read only from a file inside the app's home that is still there.
bool draftPictureFileInHome(const std::optional<std::string>& path) {
    // The error_code overload answers false for a missing or unreadable file instead of throwing.
    // The path is tested first because the two checks after it dereference it.
    std::error_code error;
    return path && AppContext::current().home().contains(*path) && std::filesystem::is_regular_file(*path, error);
}

std::shared_ptr<UILabel> insertDraftLabel(CGRect frame, const std::string& text, const UIFont& font,
                                          const UIColor& color, UIView* parent) {
    auto label = QVUtils::insertLabel(frame, text, parent);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

}  // namespace

PublishDraftCell::PublishDraftCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

void PublishDraftCell::setDraft(std::shared_ptr<QVPublishAtom> draft) {
    atom_ = std::move(draft);
    updateUI();
}

// Used for activity and vote rows; layoutBlog() does its own sum, since a blog's title may wrap to
// a second line.
double PublishDraftCell::getContentHeight(const QVPublishAtom& draft) {
    double height = draftHasText(draft.text_content) ? 2 * kLineHeight : kLineHeight;
    if (draft.getSingleAudioAtom()) {
        height += kLineHeight;
    }
    return height + kLineHeight;
}

void PublishDraftCell::updateUI() {
    // Removing the container takes the last draft's labels and picture off the row with it. The
    // members are reset too, so that an accessor gives null for a part the new draft lacks.
    if (draftContainView_) {
        draftContainView_->removeFromSuperview();
    }
    titleLable_.reset();
    contentLable_.reset();
    timeLable_.reset();
    imageView_.reset();
    audioTimeLable_.reset();
    draftContainView_ =
        QVUtils::insertView(CGRectMake(kDraftSideInset, 0, tableViewWidth_ - 2 * kDraftSideInset, kRowHeight),
                            contentView());
    if (atom_) {
        const std::int32_t kind = atom_->getAtomType();
        // The first matching kind wins: a draft with both the activity and the text bit is laid
        // out as an activity. A null draft or an unlisted kind leaves just the separator line.
        if (kind & QVPublishAtom::kAtomActivity) {
            layoutActivityOrVote("DRAFT_BOX_ACTIVITY");
        } else if (kind & QVPublishAtom::kAtomVote) {
            layoutActivityOrVote("DRAFT_BOX_VOTE");
        } else if (kind & (QVPublishAtom::kAtomText | QVPublishAtom::kAtomPicture | QVPublishAtom::kAtomVoice)) {
            layoutBlog();
        }
    }
    QVUtils::insertSPLine(CGRectMake(0, kRowHeight - 0.5, tableViewWidth_, 0.5), UIColor::lightGrayColor(),
                          draftContainView_.get());
}

void PublishDraftCell::layoutActivityOrVote(const char* kindKey) {
    const double width = draftContainView_->frame().size.width;
    // With a text and no voice clip the content is 66 pt, so top is (100 - 66) / 2 = 17, and
    // title, text and date sit at 17, 39 and 61.
    double top = (kRowHeight - getContentHeight(*atom_)) / 2;
    titleLable_ = insertDraftLabel(CGRectMake(0, top, width, kLineHeight),
                                   NSLocalizedString(kindKey) + atom_->title.value_or(""),
                                   UIFont::systemFontOfSize(15), kDraftTextColor, draftContainView_.get());
    top += kLineHeight;
    if (draftHasText(atom_->text_content)) {
        contentLable_ = insertDraftLabel(CGRectMake(0, top, width, kLineHeight), *atom_->text_content,
                                         UIFont::systemFontOfSize(15), kDraftTextColor, draftContainView_.get());
        top += kLineHeight;
    }
    addTimeLine(top, 0, width);
}

// A blog's text follows the kind's prefix inside the title, so contentLable_ stays null here.
void PublishDraftCell::layoutBlog() {
    const double left = addPicture();
    const double width = draftContainView_->frame().size.width - left;
    const UIFont titleFont = UIFont::systemFontOfSize(15);
    const std::string title = NSLocalizedString("DRAFT_BOX_BLOG") + atom_->text_content.value_or("");
    // Measured with a height of 9999 so that the limit does not cut the result. Anything taller
    // than one 22 pt line gets two lines, and longer text is held to those two.
    const bool twoLines = QVUtils::computeTextSize(title, titleFont, CGSizeMake(width, 9999)).height > kLineHeight;
    const double titleHeight = twoLines ? 2 * kLineHeight : kLineHeight;
    const bool hasVoice = atom_->getSingleAudioAtom() != nullptr;
    // Two title lines with a voice clip take 44 + 22 + 22 = 88 pt, which puts top at 6, level with
    // the picture; one line without a clip takes 44 pt and starts at 28.
    double top = (kRowHeight - (titleHeight + (hasVoice ? kLineHeight : 0) + kLineHeight)) / 2;
    titleLable_ = insertDraftLabel(CGRectMake(left, top, width, titleHeight), title, titleFont, kDraftTextColor,
                                   draftContainView_.get());
    titleLable_->setNumberOfLines(twoLines ? 2 : 1);
    top += titleHeight;
    if (hasVoice) {
        top = addVoiceChip(top, left);
    }
    addTimeLine(top, left, width);
}

// The first picture at the row's left; gives where the text column starts.
double PublishDraftCell::addPicture() {
    const auto pictures = atom_->getMultiImagesAtom();
    if (pictures.empty()) {
        return 0;
    }
    imageView_ = QVUtils::insertImgView(CGRectMake(0, 6, kPictureSide, kPictureSide), nullptr, draftContainView_.get());
    const QVMediaFile& first = *pictures.front();
    // An asset's thumbnail is set straight away. A cached file shows the default image until its
    // load ends, and keeps it if the load fails. With neither, the view stays blank but the text
    // still starts at 94.
    if (first.asset) {
        imageView_->setImage(first.asset->aspectRatioThumbnail());
    } else if (draftPictureFileInHome(first.localURL)) {
        imageView_->setImage(UIImage::imageNamed(GlobalData::sharedInstance().defultImage));
        loadCachedPicture(*first.localURL);
    }
    return kDraftTextColumnLeft;
}

// The draft must have a voice clip, as audio is dereferenced without a test; layoutBlog() checks
// that before calling.
double PublishDraftCell::addVoiceChip(double top, double left) {
    const auto audio = atom_->getSingleAudioAtom();
    auto chip = QVUtils::insertView(CGRectMake(left, top, kLineHeight * 4, kLineHeight), draftContainView_.get());
    QVUtils::insertImgView(CGRectMake(0, 3, 16, 16), UIImage::imageNamed("audio_play_btn_default"), chip.get());
    // The label starts 3 pt after the 16 pt icon and takes the remaining 69 of the chip's 88 pt. A
    // clip without a duration is shown as 0 seconds.
    audioTimeLable_ = insertDraftLabel(CGRectMake(19, 0, kLineHeight * 4 - 19, kLineHeight),
                                       QVUtils::changeSecondsToMinute(audio->duration.value_or(0)),
                                       UIFont::systemFontOfSize(14), kDraftTextColor, chip.get());
    return top + kLineHeight;
}

void PublishDraftCell::addTimeLine(double top, double left, double width) {
    // A date that cannot be parsed gives an empty label, so the other lines keep their places.
    const std::optional<Date> created = IOS8601::dateFromISO8601(atom_->create_time);
    timeLable_ = insertDraftLabel(CGRectMake(left, top, width, kLineHeight),
                                  created ? IOS8601::dateStringFromDate(*created) : std::string(),
                                  UIFont::systemFontOfSize(14), UIColor::lightGrayColor(), draftContainView_.get());
}

// The picture is set only if the row still shows the draft it was read for.
void PublishDraftCell::loadCachedPicture(const std::string& path) {
    auto task = std::make_shared<QVImageLoadTask>(path);
    // The cell and the draft are held weakly, so a pending read keeps neither alive.
    // shared_from_this() needs the cell to be owned by a shared_ptr already.
    std::weak_ptr<PublishDraftCell> weakCell = std::static_pointer_cast<PublishDraftCell>(shared_from_this());
    task->setResultHandle([weakCell, draft = std::weak_ptr<QVPublishAtom>(atom_)](bool succeeded,
                                                                                  std::shared_ptr<UIImage> image) {
        if (!succeeded) {
            return;
        }
        DispatchQueue::main().async([weakCell, draft, image = std::move(image)] {
            const auto cell = weakCell.lock();
            const auto loadedFor = draft.lock();
            // The test of loadedFor matters: an expired draft and an empty atom_ would otherwise
            // compare equal. imageView_ is looked up only now, because the same draft may have
            // been laid out again since the read began.
            if (cell && loadedFor && cell->atom_ == loadedFor && cell->imageView_) {
                cell->imageView_->setImage(image);
            }
        });
    });
    QVImageLoadTaskManager::sharedInstance().insertTask(task);
}

void PublishDraftCell::showDeleteConfirmation(const std::string& title, UIControl::Action confirm) {
    // The base call has to come first: the button it puts up is the one restyled below.
    UITableViewCell::showDeleteConfirmation(title, std::move(confirm));
    UIButton* button = deleteConfirmationButton();
    CGRect frame = button->frame();
    frame.size.width = kDeleteButtonWidth;
    button->setFrame(frame);
    button->setTitle("", UIControlStateNormal);
    button->setBackgroundColor(UIColor::fromRGB(241, 122, 93));
    const auto icon = QVUtils::resizeImage(UIImage::imageNamed("msg_delete"), CGSizeMake(20, 20));
    button->setImage(icon, UIControlStateNormal);
    button->setImage(icon, UIControlStateHighlighted);
    // With the title blank, this label is what a screen reader can announce.
    button->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
    setFrame(this->frame());
}

}  // namespace quelto
