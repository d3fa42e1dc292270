/*
 * Edits a chat group's avatar, name, description and pictures on one scrolling page. setupUI
 * builds the rows from top to bottom and puts the group's pictures into an atom that the grid
 * shows; a picked photo is stored locally first, then becomes the new avatar or joins the atom.
 * saveAction works out what must be uploaded, and groupInfoBody reads the request from the labels,
 * the text view and the picture list once any upload has succeeded. Callbacks from the picker, the
 * uploader and the request hold the controller weakly, so an answer that comes after it is gone
 * does nothing.
 */
#include "groups/EditGroupInfoViewController.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVSaveBar.h"
#include "account/AvatarPicker.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "editors/PickerImageView.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "groups/ModifyGroupNameViewController.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVUploadUtils.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITextView.h"

namespace quelto {

namespace {

constexpr UIColor kInfoEditorPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr double kInfoEditorSectionGap = 10;
constexpr double kInfoEditorRowHeight = 50;
// Shared out by insertDescription: 30 for the title, 20 for the counter and the remaining 70 for
// the text.
constexpr double kInfoEditorDescriptionHeight = 120;
// The least height of the picture section; mediaFilesChanged lets it grow with the grid.
constexpr double kInfoEditorPicturesHeight = 100;
constexpr double kInfoEditorInset = 15;
constexpr double kInfoEditorAvatarSide = 40;
constexpr double kInfoEditorArrowSide = 12;
constexpr double kInfoEditorTitleWidth = 100;
constexpr double kInfoEditorGridMargin = 10;
constexpr double kInfoEditorTitleRowHeight = 30;
constexpr double kInfoEditorCounterHeight = 20;

// The keys a description picture carries to the service.
constexpr std::array<std::string_view, 7> kInfoEditorPictureKeys = {"type",     "image_height",  "image_width", "size",
                                                          "url",      "thumbnail_url", "duration"};

// saveAction compares each picture's type with this string and leaves any other type out of both
// the upload and the request.
constexpr std::string_view kInfoEditorPictureType = "0";

void toastInfoEditor(const char* key) { QVUtils::showAlert(std::nullopt, NSLocalizedString(key)); }

// An absent list reads as empty. The result is a copy, so a caller's loop is not disturbed if the
// atom's list is replaced.
std::vector<std::shared_ptr<QVMediaFile>> mediaOfInfoEditor(const QVPublishAtom& atom) {
    return atom.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{});
}

}  // namespace

EditGroupInfoViewController::EditGroupInfoViewController() = default;
EditGroupInfoViewController::~EditGroupInfoViewController() = default;

// The controller must already be owned by a shared_ptr, since shared_from_this throws otherwise;
// it can't be called from the constructor.
std::weak_ptr<EditGroupInfoViewController> EditGroupInfoViewController::weakSelf() {
    return std::static_pointer_cast<EditGroupInfoViewController>(shared_from_this());
}

// --- Building ---

void EditGroupInfoViewController::setupUI() {
    view()->setBackgroundColor(kInfoEditorPageGrey);
    setupNav();
    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight));
    scrollView_->setBackgroundColor(kInfoEditorPageGrey);
    scrollView_->setDelegate(this);
    view()->addSubview(scrollView_);

    atomForPickImage_ = std::make_shared<QVPublishAtom>();
    if (group_) {
        // Kept as the state at opening: checkImageDescNeedUpload compares against it to tell the
        // group's own pictures from new ones.
        originGroupDescImageArray_ = group_->image_desc.get();
        for (const auto& picture : originGroupDescImageArray_) {
            if (picture) {
                picture->localCacheSelected = true;  // the browser shows it selected
            }
        }
    }
    // The atom gets its own list, so pictures added later don't enter the opening list, though
    // both lists point to the same picture objects. Without a group the atom starts with an empty
    // list.
    atomForPickImage_->media_files = originGroupDescImageArray_;

    // Each insert method takes its top edge and returns its bottom edge. The avatar row spans 10
    // to 60, the name row 70 to 120, the description 130 to 250, and the pictures start at 250
    // with no gap.
    double y = kInfoEditorSectionGap;
    y = insertAvatarRow(y) + kInfoEditorSectionGap;
    y = insertNameRow(y) + kInfoEditorSectionGap;
    y = insertDescription(y);
    insertPictures(y);
    // Must follow insertPictures, which creates the grid, the section and the line that this
    // resizes; it also gives the scroll view its first content size.
    mediaFilesChanged();

    base_setupKVO();
    if (group_) {
        // The name row shows the group's name again whenever it changes.
        const std::weak_ptr<EditGroupInfoViewController> weak = weakSelf();
        kvoController()->keep(group_->group_name.observe([weak](const auto&) {
            // The name is read when the block runs on the main queue, not when the change is
            // reported, so after several quick changes the label ends on the newest one. It also
            // replaces a name the editor had put in the label.
            DispatchQueue::main().async([weak] {
                if (const auto self = weak.lock(); self && self->group_) {
                    self->nameLable_->setText(self->group_->group_name.get().value_or(""));
                }
            });
        }));
    }
    setupImageBrowerNotification();
}

void EditGroupInfoViewController::setupNav() {
    QVSaveBar::insert(*this, NSLocalizedString("GROUP_EDIT"), NSLocalizedString("SETTING_FINISH"),
                      {.back = [this] { cancelAction(); }, .save = [this] { saveAction(); }, .titleTap = {}});
}

// The frame is in the scroll view's coordinates and as wide as it. Bordered sections stand alone;
// the description and the pictures go without a border, so that a line above the first and one
// below the second frame them as one block.
std::shared_ptr<UIView> EditGroupInfoViewController::insertSection(double y, double height, bool bordered) {
    auto section = QVUtils::insertView(CGRectMake(0, y, scrollView_->frame().size.width, height), scrollView_.get());
    section->setBackgroundColor(UIColor::whiteColor());
    if (bordered) {
        section->layer().borderWidth = 0.5;
        section->layer().borderColor = UIColor::lightGrayColor();
    }
    return section;
}

double EditGroupInfoViewController::insertAvatarRow(double y) {
    auto row = insertSection(y, kInfoEditorRowHeight, true);
    const double width = row->frame().size.width;
    auto title = QVUtils::insertLabel(CGRectMake(kInfoEditorInset, 0, kInfoEditorTitleWidth, kInfoEditorRowHeight), NSLocalizedString("GROUP_AVATAR_TITLE"),
                                      row.get());
    title->setFont(UIFont::systemFontOfSize(15));
    // Laid out from the right edge: in a row 320 wide the arrow starts at 320 - 15 - 12 = 293 and
    // the avatar at 293 - 6 - 40 = 247. Vertically the arrow sits at (50 - 12) / 2 = 19 and the
    // avatar at 5.
    QVUtils::insertImgView(CGRectMake(width - kInfoEditorInset - kInfoEditorArrowSide, (kInfoEditorRowHeight - kInfoEditorArrowSide) / 2, kInfoEditorArrowSide, kInfoEditorArrowSide),
                           UIImage::imageNamed("detail_next_icon"), row.get());
    avatarView_ = QVUtils::insertImgView(
        CGRectMake(width - kInfoEditorInset - kInfoEditorArrowSide - 6 - kInfoEditorAvatarSide, (kInfoEditorRowHeight - kInfoEditorAvatarSide) / 2, kInfoEditorAvatarSide, kInfoEditorAvatarSide),
        nullptr, row.get());
    avatarView_->modifyToAvatarEffect();
    // Needs avatarView_ in place; the view was created without an image and gets its picture or
    // placeholder here.
    updateAvatarImageView();
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { editGroupAvatarAction(); }, row.get());
    return y + kInfoEditorRowHeight;
}

double EditGroupInfoViewController::insertNameRow(double y) {
    auto row = insertSection(y, kInfoEditorRowHeight, true);
    const double width = row->frame().size.width;
    auto title =
        QVUtils::insertLabel(CGRectMake(kInfoEditorInset, 0, kInfoEditorTitleWidth, kInfoEditorRowHeight), NSLocalizedString("GROUP_NAME_TITLE"), row.get());
    title->setFont(UIFont::systemFontOfSize(15));
    // This label is more than display: groupInfoBody sends its text as the group's name. In a row
    // 320 wide it runs from 115 to 305, which leaves the 15 inset on the right.
    nameLable_ = QVUtils::insertLabel(CGRectMake(kInfoEditorInset + kInfoEditorTitleWidth, 0, width - 2 * kInfoEditorInset - kInfoEditorTitleWidth, kInfoEditorRowHeight),
                                      group_ ? group_->group_name.get().value_or("") : "", row.get());
    nameLable_->setTextAlignment(NSTextAlignment::Right);
    nameLable_->setTextColor(UIColor::darkGrayColor());
    nameLable_->setFont(UIFont::systemFontOfSize(15));
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { editGroupNameAction(); }, row.get());
    return y + kInfoEditorRowHeight;
}

double EditGroupInfoViewController::insertDescription(double y) {
    auto section = insertSection(y, kInfoEditorDescriptionHeight, false);
    const double width = section->frame().size.width;
    QVUtils::insertSPLine(CGRectMake(0, 0, width, 0.5), UIColor::lightGrayColor(), section.get());
    auto title = QVUtils::insertLabel(CGRectMake(kInfoEditorInset, 0, width - 2 * kInfoEditorInset, kInfoEditorTitleRowHeight),
                                      NSLocalizedString("GROUP_DESCRIPTION"), section.get());
    title->setFont(UIFont::systemFontOfSize(15));
    const double textHeight = kInfoEditorDescriptionHeight - kInfoEditorTitleRowHeight - kInfoEditorCounterHeight;
    // The text view reaches 5 further out on both sides than the title and the placeholder, to
    // make up for the padding a UITextView puts beside its text. The placeholder's extra 8 from
    // the top does the same for the upper inset.
    descriptionTextView_ = QVUtils::insertTextView(CGRectMake(kInfoEditorInset - 5, kInfoEditorTitleRowHeight, width - 2 * kInfoEditorInset + 10, textHeight),
                                                   group_ ? group_->group_description.get().value_or("") : "", section.get());
    descriptionTextView_->setFont(UIFont::systemFontOfSize(15));
    descriptionTextView_->setTextColor(UIColor::darkGrayColor());
    descriptionTextView_->setShowsHorizontalScrollIndicator(false);
    descriptionTextView_->setDelegate(this);
    placeholderLable_ = QVUtils::insertLabel(CGRectMake(kInfoEditorInset, kInfoEditorTitleRowHeight + 8, width - 2 * kInfoEditorInset, 18),
                                             NSLocalizedString("GROUP_DESCRIPTION_TIP"), section.get());
    placeholderLable_->setFont(UIFont::systemFontOfSize(14));
    placeholderLable_->setTextColor(UIColor::lightGrayColor());
    // The placeholder lies over the text view, so it must let touches through for a tap on it to
    // start editing.
    placeholderLable_->setUserInteractionEnabled(false);
    counterLable_ = QVUtils::insertLabel(
        CGRectMake(kInfoEditorInset, kInfoEditorDescriptionHeight - kInfoEditorCounterHeight, width - 2 * kInfoEditorInset, kInfoEditorCounterHeight), "", section.get());
    counterLable_->setFont(UIFont::systemFontOfSize(14));
    counterLable_->setTextColor(UIColor::lightGrayColor());
    counterLable_->setTextAlignment(NSTextAlignment::Right);
    // Comes last because it writes to the placeholder and the counter, and so needs both labels as
    // well as the text view.
    updateDescriptionMarks();
    return y + kInfoEditorDescriptionHeight;
}

void EditGroupInfoViewController::insertPictures(double y) {
    picturesSection_ = insertSection(y, kInfoEditorPicturesHeight, false);
    const double width = picturesSection_->frame().size.width;
    pickerImageView_ = std::make_shared<PickerImageView>(CGRectMake(kInfoEditorGridMargin, 0, width - 2 * kInfoEditorGridMargin, kInfoEditorPicturesHeight));
    // The grid is handed the atom itself, so later changes go through atomForPickImage_ followed
    // by mediaFilesChanged; replacing the atom object would leave the grid on the old one.
    pickerImageView_->setAtom(atomForPickImage_);
    pickerImageView_->setAddHandle([this] { addImageAction(); });
    picturesSection_->addSubview(pickerImageView_);
    picturesLine_ = QVUtils::insertSPLine(CGRectMake(0, kInfoEditorPicturesHeight - 0.5, width, 0.5), UIColor::lightGrayColor(),
                                          picturesSection_.get());
}

// Call this after every change to the atom's pictures. The grid is updated first because its new
// height sets the section's: a grid 180 high gives a section of 180 with the line at 179.5, while
// one of 80 leaves the section at 100.
void EditGroupInfoViewController::mediaFilesChanged() {
    pickerImageView_->updateUI();
    CGRect section = picturesSection_->frame();
    section.size.height = std::max(kInfoEditorPicturesHeight, pickerImageView_->frame().size.height);
    picturesSection_->setFrame(section);
    picturesLine_->setFrame(CGRectMake(0, section.size.height - 0.5, section.size.width, 0.5));
    // The pictures are the last section, so their bottom edge is the end of the content. The
    // content is kept at least one point taller than the scroll view, so a short page can still be
    // dragged, which is also how the keyboard is dismissed.
    const double bottom = section.origin.y + section.size.height;
    scrollView_->setContentSize(
        CGSizeMake(scrollView_->frame().size.width, std::max(bottom, scrollView_->frame().size.height + 1)));
}

// The base class handles the closing first; then the grid and the heights are laid out again, so
// that pictures changed in the atom during browsing show up.
void EditGroupInfoViewController::photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) {
    QVViewController::photoBrowserDidFinishModalPresentation(photoBrowser);
    mediaFilesChanged();
}

// --- The description ---

bool EditGroupInfoViewController::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                                                 const std::string& text) {
    // An input method's composition may pass the limit; it is cut once it ends.
    if (textView->markedTextRange()) {
        return true;
    }
    const std::size_t current = UTF16::length(textView->text());
    // Capping the range at the text's length keeps the unsigned subtraction below from wrapping.
    // Replacing 3 of 10 units with 5 gives 10 - 3 + 5 = 12, which is what the limit is tested
    // against. Lengths are counted in UTF-16 units, the same as in the cut and the counter.
    const std::size_t replaced = std::min<std::size_t>(range.length, current);
    return current - replaced + UTF16::length(text) <= kDescriptionMaxLength;
}

void EditGroupInfoViewController::textViewDidChange(UITextView* textView) {
    // Catches what the check before the change let through, namely a composition that ended above
    // the limit. Text still being composed is left alone, since replacing it would break off the
    // input.
    if (!textView->markedTextRange() && UTF16::length(textView->text()) > kDescriptionMaxLength) {
        textView->setText(UTF16::prefix(textView->text(), kDescriptionMaxLength));
    }
    updateDescriptionMarks();
}

void EditGroupInfoViewController::textViewDidBeginEditing(UITextView*) { updateDescriptionMarks(); }

void EditGroupInfoViewController::updateDescriptionMarks() {
    const std::size_t length = UTF16::length(descriptionTextView_->text());
    placeholderLable_->setHidden(length > 0);
    // The count is capped because a running composition can hold more than the limit; the counter
    // then stays at the maximum.
    counterLable_->setText(std::to_string(std::min(length, kDescriptionMaxLength)) + "/" +
                           std::to_string(kDescriptionMaxLength));
}

void EditGroupInfoViewController::scrollViewWillBeginDragging(UIScrollView* scrollView) {
    // Only a drag of the page ends editing. Other scroll views that report here, such as the
    // description's text view, can be scrolled with the keyboard up.
    if (scrollView == scrollView_.get()) {
        view()->endEditing(true);
    }
}

// --- Photos ---

void EditGroupInfoViewController::editGroupAvatarAction() { chooseImageAction(true); }

void EditGroupInfoViewController::addImageAction() { chooseImageAction(false); }

// The group's pictures are cropped to a 16:9 frame the width of the screen.
CGSize EditGroupInfoViewController::wideCropSize() {
    const double width = view()->bounds().size.width;
    return CGSizeMake(width, width * 9 / 16);
}

// The flag outlives this call: insertImageForUpdate reads it once the photo is stored, to decide
// between the avatar and the grid. Both entry points therefore have to come through here.
void EditGroupInfoViewController::chooseImageAction(bool avatar) {
    pickerGroupAvatarAction_ = avatar;
    view()->endEditing(true);
    // The picker is held in a member so that it lives on while its sheet is up; choosing again
    // replaces the earlier one.
    photoPicker_ = std::make_unique<AvatarPicker>(
        *this,
        [weak = weakSelf()](std::shared_ptr<UIImage> picture) {
            if (const auto self = weak.lock()) {
                self->generateImageToLocal(picture);
            }
        },
        avatar ? PhotoCropMode::Circular : PhotoCropMode::Custom, wideCropSize());
    photoPicker_->showSourceSheet();
}

// Writing the photo to the cache runs on a global queue to keep the main thread free. The waiting
// view is taken down before the path is checked, so a failure clears it as well.
void EditGroupInfoViewController::generateImageToLocal(const std::shared_ptr<UIImage>& image) {
    showWaittingView();
    DispatchQueue::global().async([weak = weakSelf(), image] {
        std::optional<std::string> path = QVFileCache::sharedInstance().cacheImageFromCamera(image);
        DispatchQueue::main().async([weak, path = std::move(path)] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->hideWaittingView();
            // A photo that could not be stored is not placed, and the user is told.
            if (!path) {
                toastInfoEditor("GROUP_UPDATE_FAILED");
                return;
            }
            self->insertImageForUpdate({*path});
        });
    });
}

// Paths that yield no picture are skipped, and if none is left nothing changes. For the avatar
// only the first picture counts, and it stays local until saveAction uploads it. Otherwise the new
// pictures go behind those already in the atom, in the order given.
void EditGroupInfoViewController::insertImageForUpdate(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<QVMediaFile>> added;
    for (const auto& path : paths) {
        if (auto picture = QVMediaFile::generateImageMediaFromLocalFile(path)) {
            added.push_back(std::move(picture));
        }
    }
    if (added.empty()) {
        return;
    }
    if (pickerGroupAvatarAction_) {
        avatarMediaFile_ = added.front();
        updateAvatarImageView();
        return;
    }
    std::vector<std::shared_ptr<QVMediaFile>> pictures = atomForPickImage_->getMultiImagesAtom();
    pictures.insert(pictures.end(), added.begin(), added.end());
    atomForPickImage_->media_files = std::move(pictures);
    mediaFilesChanged();
}

void EditGroupInfoViewController::updateAvatarImageView() {
    const auto placeholder = UIImage::imageNamed(GlobalData::sharedInstance().defultGroupImage);
    // A newly picked avatar takes precedence over the group's stored icon, so the choice stays
    // visible before it is saved.
    if (avatarMediaFile_) {
        avatarView_->setImageFile(*avatarMediaFile_, placeholder);
        return;
    }
    avatarView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(group_ ? group_->icon_url.get() : std::nullopt), placeholder);
}

// --- The name ---

void EditGroupInfoViewController::editGroupNameAction() {
    auto editor = std::make_shared<ModifyGroupNameViewController>();
    editor->setGroupInfo(group_);
    // The name comes back into the label only; from there the next save sends it along with the
    // rest.
    editor->setResultHandle([weak = weakSelf()](const std::string& name) {
        if (const auto self = weak.lock()) {
            self->nameLable_->setText(name);
        }
    });
    navigationController()->pushViewController(editor, true);
}

// --- Saving ---

bool EditGroupInfoViewController::checkImageDescNeedUpload(const QVMediaFile& picture) const {
    return !picture.url || std::none_of(originGroupDescImageArray_.begin(), originGroupDescImageArray_.end(),
                                        [&](const auto& kept) { return kept && kept->url == picture.url; });
}

void EditGroupInfoViewController::saveAction() {
    view()->endEditing(true);
    // Rebuilt on every save; without the clearing, a second try after a failure would send each
    // picture twice.
    lastestGroupDescImageArray_.clear();
    // A description that is empty after trimming stops the save before anything is uploaded.
    if (QVUtils::trimmed(descriptionTextView_->text(), QVUtils::kWhiteSpace).empty()) {
        QVUtils::shakeX(placeholderLable_.get());
        return;
    }
    std::vector<std::shared_ptr<QVMediaFile>> uploads;
    if (avatarMediaFile_) {
        uploads.push_back(avatarMediaFile_);
    }
    // Two lists come out of this loop: uploads takes the new pictures only, the other list takes
    // old and new in the grid's order. A new avatar, two old pictures and one new one give two
    // uploads and three pictures in the request. Both lists share the same objects, so what the
    // upload records in a picture is there when groupInfoBody reads it.
    for (const auto& picture : mediaOfInfoEditor(*atomForPickImage_)) {
        if (!picture || picture->type != kInfoEditorPictureType) {
            continue;
        }
        if (checkImageDescNeedUpload(*picture)) {
            uploads.push_back(picture);
        }
        lastestGroupDescImageArray_.push_back(picture);
    }
    if (uploads.empty()) {
        sendGroupInfoToServer();
    } else {
        uploadGroupImageDesc(uploads);
    }
}

void EditGroupInfoViewController::uploadGroupImageDesc(const std::vector<std::shared_ptr<QVMediaFile>>& files) {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // This waiting view doesn't go away by itself, so each path from here has to end in
    // uploadAnswered, which hides it.
    showWaittingViewWithOutAutoDismiss();
    uploadUtil_ = QVUploadUtils::create();
    uploadUtil_->setNeedLimitTimeOut(true);
    uploadUtil_->uploadImages(files, [weak = weakSelf()](bool success) {
        DispatchQueue::main().async([weak, success] {
            if (const auto self = weak.lock()) {
                self->uploadAnswered(success);
            }
        });
    });
}

void EditGroupInfoViewController::uploadAnswered(bool success) {
    // Hidden before the request starts, because sendGroupInfoToServer shows a waiting view of its
    // own that a later hide would remove.
    hideWaittingView();
    if (success) {
        sendGroupInfoToServer();
    } else {
        toastInfoEditor("GROUP_UPDATE_FAILED");
    }
}

nlohmann::json EditGroupInfoViewController::groupInfoBody() const {
    nlohmann::json pictures = nlohmann::json::array();
    for (const auto& picture : lastestGroupDescImageArray_) {
        // Dereferenced without a check because saveAction puts no null picture into this list.
        pictures.push_back(picture->toJsonWithKeys(kInfoEditorPictureKeys));
    }
    nlohmann::json body{{"image_desc", std::move(pictures)},
                        {"group_name", QVUtils::trimmed(nameLable_->text(), QVUtils::kWhiteSpace)},
                        {"description", QVUtils::trimmed(descriptionTextView_->text(), QVUtils::kWhiteSpace)}};
    // icon_url goes in only when a new avatar was picked and has its url; otherwise the body
    // leaves the icon out.
    if (avatarMediaFile_ && avatarMediaFile_->url) {
        body["icon_url"] = *avatarMediaFile_->url;
    }
    return body;
}

void EditGroupInfoViewController::sendGroupInfoToServer() {
    // Without a group, or when the network check fails, it returns before the waiting view
    // appears, so nothing is left covering the page.
    if (!group_ || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingViewWithOutAutoDismiss();
    QVContactsManager::sharedInstance().requestUpdateGroup(*group_, groupInfoBody(), [weak = weakSelf()](bool success) {
        if (const auto self = weak.lock()) {
            self->sendAnswered(success);
        }
    });
}

// Success closes the screen by the same way as the back button. After a failure the screen stays
// with everything entered, and the user can save again.
void EditGroupInfoViewController::sendAnswered(bool success) {
    hideWaittingView();
    if (success) {
        cancelAction();
    } else {
        toastInfoEditor("GROUP_UPDATE_FAILED");
    }
}

}  // namespace quelto
