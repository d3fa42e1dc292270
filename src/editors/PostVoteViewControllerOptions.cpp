// The vote editor's options, its choosers, its checks and sending.

#include <algorithm>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "ui/ActionSheetDatePicker.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/AnalyticsManager.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "editors/PermissionViewController.h"
#include "editors/PictureVoteItemView.h"
#include "editors/PostDescriptionViewController.h"
#include "editors/PostVoteViewController.h"
#include "editors/QVMultiImageChooser.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "services/ALAsset.h"
#include "media/PBPhoto.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVVoteOption.h"
#include "shell/ViewController.h"
#include "ui/UINavigationController.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// By the object itself: two options may share an id (a draft made before ids were unique).
void removeOptionFrom(PostVoteViewController::OptionList& options, const std::shared_ptr<QVVoteOption>& option) {
    const auto found = std::find(options.begin(), options.end(), option);
    // An option that is not in the list leaves it unchanged; the check matters because erasing the
    // end iterator is undefined.
    if (found != options.end()) {
        options.erase(found);
    }
}

}  // namespace

// Options.

void PostVoteViewController::addVoteOptionAction() {
    if (isImageMode()) {
        // Same as a size of twelve or more: the twelfth picture can still be added, a thirteenth
        // never opens the chooser.
        if (imageOptionArray_.size() > kMaxImageOptions - 1) {
            return;
        }
        if (!imageChooser_) {
            // The chooser is built on first use and kept. It gets a function rather than a number
            // for the room left, so each call sees the present list: with nine pictures it answers
            // 3. The std::min keeps the unsigned subtraction from wrapping should the list ever
            // exceed twelve.
            imageChooser_ = std::make_shared<QVMultiImageChooser>(
                *this, [this] { return kMaxImageOptions - std::min(imageOptionArray_.size(), kMaxImageOptions); },
                [this](const std::vector<QVChooseImage::PickedItem>& items) { insertImageOption(items); });
        }
        imageChooser_->showChooseActionSheet();
        return;
    }
    if (textOptionArray_.size() > kMaxTextOptions - 1) {
        return;
    }
    // The option goes into the list first, then the refresh runs, the same order as in the other
    // methods that change a list.
    insertTextVoteOption();
    updateUIAfterOptionChanged();
}

void PostVoteViewController::removeOption(const std::shared_ptr<QVVoteOption>& option) {
    // Touches only the text list; pictures go through deleteImageOption.
    removeOptionFrom(textOptionArray_, option);
    updateUIAfterOptionChanged();
}

void PostVoteViewController::deleteImageOption(const std::shared_ptr<QVVoteOption>& option) {
    removeOptionFrom(imageOptionArray_, option);
    updateUIAfterOptionChanged();
}

// Each new option gets the next id, so a batch made within one second keeps them apart; never
// more than twelve, whatever a picker hands over.
void PostVoteViewController::insertImageOption(const std::vector<QVChooseImage::PickedItem>& items) {
    for (const QVChooseImage::PickedItem& item : items) {
        // Checked before each item, not once for the batch: with eleven pictures present and three
        // picked, the first fills the twelfth place and the other two are dropped.
        if (imageOptionArray_.size() >= kMaxImageOptions) {
            break;
        }
        std::shared_ptr<QVVoteOption> option = newOption(imageOptionArray_.size());
        if (const auto* asset = std::get_if<std::shared_ptr<ALAsset>>(&item)) {
            // A null asset is skipped before anything is appended, so the new option is discarded
            // and the next item is numbered from the same count.
            if (!*asset) {
                continue;
            }
            QVMediaFile::fillImageMediaFromAssetFile(*asset, *option->media_files);
        } else {
            // An item that holds no asset must hold a string, the local file; std::get throws for
            // anything else, so a further kind of picked item needs its own branch here.
            QVMediaFile::fillImageMediaFromLocalFile(std::get<std::string>(item), *option->media_files);
        }
        imageOptionArray_.push_back(std::move(option));
    }
    // One refresh for the whole batch, run even when nothing was added.
    updateUIAfterOptionChanged();
}

// Neither list is emptied by switching.
void PostVoteViewController::picAction() {
    // The vote stores the mode as 1 for pictures and 0 for text. It is set before the refresh so
    // that the vote and the switch agree by the time the form is laid out again.
    atomForPublish()->vote_type = votePicSwitch_->isOn() ? 1 : 0;
    updateUIAfterOptionChanged();
}

void PostVoteViewController::visableStateChanged(UISwitch* sender) { atomForPublish()->allow_joiner = sender->isOn(); }

// Typing.

bool PostVoteViewController::textFieldShouldBeginEditing(UITextField* textField) {
    // Returning false keeps the keyboard away: the deadline, description and permission rows are
    // text fields used as buttons, told apart by pointer. The title and option fields fall through
    // to true.
    if (textField == deadline_.field.get()) {
        chooseDeadlineAction();
        return false;
    }
    if (textField == description_.field.get()) {
        descriptionAction();
        return false;
    }
    if (textField == permission_.field.get()) {
        permissionAction();
        return false;
    }
    return true;
}

bool PostVoteViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                    NSRange /*range*/,
                                                                                    const std::string& string) {
    // Input with a line break skips the length test here; textFieldDidChange still runs the
    // limiter on the resulting text.
    if (string.find('\n') != std::string::npos) {
        return true;
    }
    const std::size_t limit = textField == voteTitleField_.get() ? kMaxTitleLength : kMaxOptionLength;
    // Marked text is unfinished input-method composition. Its length is added to the limit so that
    // composing isn't cut off: with three units marked, a title may reach 18 + 3 = 21 for the
    // moment.
    const std::size_t composing = textField->markedTextRange() ? textField->markedTextRange()->length : 0;
    // Length is counted in UTF-16 units after trimming, so a character outside the basic plane,
    // such as most emoji, counts as two. With nothing marked, 17 title units plus two typed ones
    // make 19 and are refused.
    return UTF16::length(QVUtils::trimmed(textField->text() + string)) <= limit + composing;
}

void PostVoteViewController::textFieldDidChange(UITextField* textField) {
    if (textField == voteTitleField_.get()) {
        QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxTitleLength), textField);
        return;
    }
    // Finds the option through the field it was paired with; a field that is neither the title nor
    // in optionFields_ is ignored.
    const auto found = std::find_if(optionFields_.begin(), optionFields_.end(),
                                    [&](const OptionField& pair) { return pair.second.get() == textField; });
    if (found != optionFields_.end()) {
        QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxOptionLength), textField);
        // Read back after the limiter has run, so the option holds what the field ended up with.
        found->first->name = textField->text();
    }
}

// The rows that open a chooser.

void PostVoteViewController::chooseDeadlineAction() {
    view()->endEditing(true);
    const Date now = AppContext::current().clock().now();
    // Held in a member so that the bridge lives on after this method returns; each opening
    // replaces the previous one.
    datePicker_ = std::make_shared<ActionSheetBridge>();
    // An end time that yields no date falls back to the current time.
    datePicker_->showDateTimePicker(static_cast<std::int64_t>(UIDatePickerMode::DateAndTime), IOS8601::dateFromISO8601(atomForPublish()->end_time).value_or(now),
                                    now, std::nullopt, view(), [weak = weakEditor<PostVoteViewController>()](std::optional<Date> picked) {
                                        // The callback may run after the editor is gone, hence the
                                        // weak reference. Without a picked date the old closing
                                        // time stays.
                                        const auto self = weak.lock();
                                        if (!self || !picked) {
                                            return;
                                        }
                                        // Stored as ISO 8601 text, which saveAction parses again
                                        // before comparing; the row is redrawn from the vote
                                        // afterwards.
                                        self->atomForPublish()->end_time = IOS8601::toIOS8601String(*picked);
                                        self->showDeadline();
                                    },
                                    NSLocalizedString("PUBLIC_VOTE_END_TIME"));
}

void PostVoteViewController::descriptionAction() {
    view()->endEditing(true);
    auto editor = std::make_shared<PostDescriptionViewController>();
    editor->setNav_title(NSLocalizedString("PUBLIC_VOTE_DESCRIPTION"));
    editor->setDesc_lable_title(NSLocalizedString("PUBLIC_VOTE_LABLE_TITLE"));
    // The description screen receives the vote itself, not a result callback as the permission
    // chooser does; saveAction later reads text_content from that vote.
    editor->setAtomForPublish(atomForPublish());
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(editor), true);
    }
}

void PostVoteViewController::permissionAction() {
    view()->endEditing(true);
    auto chooser = std::make_shared<PermissionViewController>();
    // A vote without a group list opens the chooser with an empty selection.
    chooser->setSelectGroupArray(atomForPublish()->for_groups.value_or(std::vector<std::shared_ptr<QVGroup>>{}));
    chooser->setResultHandle([weak = weakEditor<PostVoteViewController>()](const std::vector<std::shared_ptr<QVGroup>>& groups) {
        if (const auto self = weak.lock()) {
            // The chosen groups replace the former list as a whole, even when the choice is empty.
            self->atomForPublish()->for_groups = groups;
            self->showPermission();
        }
    });
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

// The image browser of the picture options: one photo per option, ticked while the option's
// picture is selected; an option unticked there is deleted when the browser closes.

void PostVoteViewController::imagesBrowerFromVoteImageOption(const std::shared_ptr<QVVoteOption>& option) {
    imagePickerOption_ = option;
    if (!isViewVisable()) {
        return;
    }
    // Photos are rebuilt in the order of imageOptionArray_, because the browser's callbacks use
    // one index for both lists. Changing the option list while the browser is open would break
    // that match.
    optionPhotos_.clear();
    for (const auto& kept : imageOptionArray_) {
        optionPhotos_.push_back(photoOfVoteOption(kept->media_files.get()));
    }
    const auto found = std::find(imageOptionArray_.begin(), imageOptionArray_.end(), option);
    setBrowserType(kBrowserSelect);
    // An option no longer in the list opens the browser at the first picture.
    presetBrowserViewController(found == imageOptionArray_.end()
                                    ? 0
                                    : static_cast<std::int32_t>(found - imageOptionArray_.begin()));
}

UIViewController* PostVoteViewController::getImageBrowerContainViewController() {
    UIWindow* window = view()->window();
    // Prefers the window's root controller; without a window or root it falls back to the
    // navigation controller.
    return window && window->rootViewController() ? window->rootViewController() : navigationController();
}

std::size_t PostVoteViewController::numberOfPhotosInPhotoBrowser(PBPhotoBrowser* /*photoBrowser*/) {
    return optionPhotos_.size();
}

std::shared_ptr<PBPhoto> PostVoteViewController::photoBrowserPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                          std::size_t index) {
    return index < optionPhotos_.size() ? optionPhotos_[index] : nullptr;
}

bool PostVoteViewController::photoBrowserIsPhotoSelectedAtIndex(PBPhotoBrowser* /*photoBrowser*/, std::size_t index) {
    // A flag that was never set counts as unticked, here and when the browser closes.
    return index < imageOptionArray_.size() && imageOptionArray_[index]->media_files->localCacheSelected.value_or(false);
}

void PostVoteViewController::photoBrowserPhotoAtIndexSelectedChanged(PBPhotoBrowser* /*photoBrowser*/,
                                                                     std::size_t index, bool selected) {
    if (index < imageOptionArray_.size()) {
        // Only the flag changes here. Deleting at once would shift the later options away from
        // their photos while the browser still asks by index.
        imageOptionArray_[index]->media_files->localCacheSelected = selected;
    }
}

void PostVoteViewController::photoBrowserDidFinishModalPresentation(PBPhotoBrowser* /*photoBrowser*/) {
    // With flags ticked, unticked and unset on three options, only the first survives.
    std::erase_if(imageOptionArray_,
                  [](const auto& option) { return !option->media_files->localCacheSelected.value_or(false); });
    updateUIAfterOptionChanged();
    if (browserNav()) {
        browserNav()->dismissViewControllerAnimated(true);
    }
}

// Saving.

void PostVoteViewController::captureForm(bool trimLineBreaks) {
    QVPublishAtom& vote = *atomForPublish();
    vote.title = trimLineBreaks ? QVUtils::trimmedWhiteSpace(voteTitleField_->text())
                                : QVUtils::trimmed(voteTitleField_->text());
    // Only the shown mode's list goes into the vote. The copied list holds shared pointers to the
    // same options, so names changed later by validateOptions reach the vote without a second
    // capture.
    vote.options = isImageMode() ? imageOptionArray_ : textOptionArray_;
}

// Each option of the present mode in order: a text must be there and be unique as typed; a
// picture must be there and not be another row's.
bool PostVoteViewController::validateOptions() {
    if (!isImageMode()) {
        for (const auto& [option, field] : optionFields_) {
            const std::string trimmed = QVUtils::trimmed(field->text());
            if (trimmed.empty()) {
                QVUtils::shakeX(field.get());
                return false;
            }
            for (const auto& [other, otherField] : optionFields_) {
                // The row itself is excluded by its field pointer; otherwise every text would
                // count as its own duplicate.
                if (otherField != field && otherField->text() == field->text()) {
                    QVUtils::shakeX(field.get());
                    QVUtils::shakeX(otherField.get());
                    return false;
                }
            }
            // Written row by row as each one passes: if the third row fails, the first two options
            // already carry their trimmed names, while the fields keep the text as typed.
            option->name = trimmed;
        }
        return true;
    }
    // Local paths decide when both pictures have one; otherwise both need an asset URL and these
    // must match. A picture with only a path and one with only an asset URL therefore count as
    // different.
    const auto same = [](const QVMediaFile& a, const QVMediaFile& b) {
        if (a.localURL && b.localURL) {
            return *a.localURL == *b.localURL;
        }
        return a.assetURL && b.assetURL && *a.assetURL == *b.assetURL;
    };
    for (const auto& item : pictureItems_) {
        const QVMediaFile& media = *item->getVoteOption()->media_files;
        // Either an asset or a non-empty local path is enough for a picture to count as present.
        if (!media.asset && media.localURL.value_or("").empty()) {
            QVUtils::shakeX(item.get());
            return false;
        }
        for (const auto& other : pictureItems_) {
            if (other != item && same(media, *other->getVoteOption()->media_files)) {
                QVUtils::shakeX(item.get());
                QVUtils::shakeX(other.get());
                return false;
            }
        }
    }
    return true;
}

void PostVoteViewController::saveAction() {
    view()->endEditing(true);
    QVPublishAtom& vote = *atomForPublish();
    // Must come before the checks, since the title and option count are read from the vote, not
    // from the fields.
    captureForm(false);
    if (vote.title->empty()) {
        QVUtils::shakeX(voteTitleField_.get());
        return;
    }
    // A vote needs at least two options, counted in the shown mode only: five texts do not help
    // when the picture list has one entry.
    if (vote.options->size() <= 1) {
        QVUtils::shakeX(addOptionBtn_.get());
        return;
    }
    if (!validateOptions()) {
        return;
    }
    // The closing time is compared as a time, to the second.
    const Date now = std::chrono::floor<std::chrono::seconds>(AppContext::current().clock().now());
    const std::optional<Date> end = IOS8601::dateFromISO8601(vote.end_time);
    // A closing time that does not parse is refused like a past one, and so is one equal to now.
    // At 12:00:00.7 the clock counts as 12:00:00, so an end of 12:00:00 fails and 12:00:01 passes.
    if (!end || *end <= now) {
        QVUtils::shakeX(deadline_.field.get());
        return;
    }
    // A missing description and an empty one are treated alike.
    if (vote.text_content.value_or("").empty()) {
        QVUtils::shakeX(description_.field.get());
        return;
    }
    sendPublishVoteCommandToServer();
}

void PostVoteViewController::sendPublishVoteCommandToServer() {
    atomForPublish()->type = QVPublishAtom::kTypeVote;
    // The event is built from the atom that publish returns, not from the editor's own, so
    // publishing has to come first.
    const std::shared_ptr<QVPublishAtom> queued = QVPublishManager::sharedInstance().publish(atomForPublish());
    AnalyticsManager::sharedInstance().postVoteEvent(*queued);
    finishPublishing(ViewController::kGoToVoteAfterPost);
}

bool PostVoteViewController::checkNeedShowSaveDraftAlertDialog() {
    // The form is written into the vote first so that the answer reflects what is on screen now.
    captureForm(true);
    const QVPublishAtom& vote = *atomForPublish();
    // A title or a description is enough to offer a draft; options, closing time or groups alone
    // are not.
    return !vote.text_content.value_or("").empty() || !vote.title->empty();
}

void PostVoteViewController::willLeave() {
    // The scroll view is null if the interface was never built. Clearing the delegate stops scroll
    // callbacks from reaching an editor that is leaving.
    if (scrollView_) {
        scrollView_->setDelegate(nullptr);
    }
}

}  // namespace quelto
