#pragma once
// The owner's and administrators' editor of a group's public face: its avatar, its name (typed
// on a screen of its own), its description of at most 1000 UTF-16 units and up to nine
// description pictures. Nothing is sent while the user edits. The finish button uploads the new
// avatar and the pictures added here (the avatar first, at most 30 s for all of them), then
// sends every field in one change of the group through the people manager, and closes on
// success; any failure keeps every edit. Back drops the edits. The screen never changes the
// group itself: the manager merges the service's answer into it.
//
// Threads: main thread only. Storing a photo runs on the global queue, the upload and the
// change complete elsewhere; each hands back to the main queue while the screen lives.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "settings/BaseSetViewController.h"
#include "ui/UIScrollViewDelegate.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class AvatarPicker;
class PickerImageView;
class QVGroup;
class QVImageView;
class QVMediaFile;
class QVPublishAtom;
class QVUploadUtils;
class UIButton;
class UIImage;
class UILabel;
class UIScrollView;
class UITextView;

class EditGroupInfoViewController : public BaseSetViewController, public UITextViewDelegate {
public:
    static constexpr std::size_t kDescriptionMaxLength = 1000;

    EditGroupInfoViewController();
    ~EditGroupInfoViewController() override;

    void setGroup(std::shared_ptr<QVGroup> group) { group_ = std::move(group); }

    void setupUI() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }
    // The browser with selection marks closed: the pictures still marked stay.
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) override;

    // --- Choosing photos ---
    void editGroupAvatarAction();
    void addImageAction();
    // Stores the cropped photo as a file off the main thread, then places it.
    void generateImageToLocal(const std::shared_ptr<UIImage>& image);
    void insertImageForUpdate(const std::vector<std::string>& paths);
    void updateAvatarImageView();

    // --- The name ---
    void editGroupNameAction();

    // --- Saving ---
    void saveAction();
    // Whether a picture must be uploaded: none of the pictures the group had has its address.
    bool checkImageDescNeedUpload(const QVMediaFile& picture) const;
    void uploadGroupImageDesc(const std::vector<std::shared_ptr<QVMediaFile>>& files);
    // The change's body: the pictures, the name and the description, and the new avatar's address.
    nlohmann::json groupInfoBody() const;
    void sendGroupInfoToServer();

    // --- For tests and the outline ---
    const std::shared_ptr<QVMediaFile>& avatarMediaFile() const { return avatarMediaFile_; }
    const std::shared_ptr<QVPublishAtom>& atomForPickImage() const { return atomForPickImage_; }
    QVImageView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLable() const { return nameLable_.get(); }
    UITextView* descriptionTextView() const { return descriptionTextView_.get(); }
    UILabel* placeholderLable() const { return placeholderLable_.get(); }
    UILabel* counterLable() const { return counterLable_.get(); }
    PickerImageView* pickerImageView() const { return pickerImageView_.get(); }
    AvatarPicker* photoPicker() const { return photoPicker_.get(); }

    // --- The description ---
    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;
    void textViewDidBeginEditing(UITextView* textView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

private:
    std::weak_ptr<EditGroupInfoViewController> weakSelf();
    void setupNav();
    double insertAvatarRow(double y);
    double insertNameRow(double y);
    double insertDescription(double y);
    void insertPictures(double y);
    std::shared_ptr<UIView> insertSection(double y, double height, bool bordered);
    void chooseImageAction(bool avatar);
    CGSize wideCropSize();
    void updateDescriptionMarks();
    // The grid took the pictures' height: the section and the page follow.
    void mediaFilesChanged();
    void uploadAnswered(bool success);
    void sendAnswered(bool success);

    std::shared_ptr<QVGroup> group_;
    std::shared_ptr<QVMediaFile> avatarMediaFile_;
    std::shared_ptr<QVPublishAtom> atomForPickImage_;
    std::vector<std::shared_ptr<QVMediaFile>> originGroupDescImageArray_;
    std::vector<std::shared_ptr<QVMediaFile>> lastestGroupDescImageArray_;
    bool pickerGroupAvatarAction_ = false;
    std::shared_ptr<QVUploadUtils> uploadUtil_;
    std::unique_ptr<AvatarPicker> photoPicker_;

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<QVImageView> avatarView_;
    std::shared_ptr<UILabel> nameLable_;
    std::shared_ptr<UITextView> descriptionTextView_;
    std::shared_ptr<UILabel> placeholderLable_;
    std::shared_ptr<UILabel> counterLable_;
    std::shared_ptr<UIView> picturesSection_;
    std::shared_ptr<UIView> picturesLine_;
    std::shared_ptr<PickerImageView> pickerImageView_;
};

}  // namespace quelto
