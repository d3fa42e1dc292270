#pragma once
// The editor of a vote: a title (18 units), two to twenty text options (20 units each) or two
// to twelve picture options with captions, a closing time, a description written on the
// long-description screen, and who may see it (main flow) or the members-only switch (inside
// an activity). Both option lists live as long as the screen; the picture switch chooses which
// one is shown, checked and sent, and the other is dropped when the vote is saved or sent.
// Saving checks the form in a fixed order and shakes the first faulty view; leaving offers to
// keep the vote as a draft.
//
// The closing time is compared as a time. Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editors/QVChooseImage.h"
#include "editors/QVPostEditorViewController.h"
#include "ui/UITextFieldDelegate.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class ActionSheetBridge;
class PictureVoteItemView;
class QVBaseView;
class QVMultiImageChooser;
class QVVoteOption;
class UIScrollView;
class UISwitch;
class UITextField;

class PostVoteViewController : public QVPostEditorViewController,
                               public UITextFieldDelegate,
                               public UIScrollViewDelegate {
public:
    static constexpr std::size_t kMaxTitleLength = 18;
    static constexpr std::size_t kMaxOptionLength = 20;
    static constexpr std::size_t kMaxTextOptions = 20;
    static constexpr std::size_t kMaxImageOptions = 12;
    static constexpr double kRowHeight = 46;
    static constexpr const char* kPlaceholderEmail = "noreply@quelto.example";

    using OptionList = std::vector<std::shared_ptr<QVVoteOption>>;
    using OptionField = std::pair<std::shared_ptr<QVVoteOption>, std::shared_ptr<UITextField>>;

    PostVoteViewController();
    ~PostVoteViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void saveAction() override;

    void addVoteOptionAction();
    void removeOption(const std::shared_ptr<QVVoteOption>& option);
    void deleteImageOption(const std::shared_ptr<QVVoteOption>& option);
    void imagesBrowerFromVoteImageOption(const std::shared_ptr<QVVoteOption>& option);
    void picAction();
    void visableStateChanged(UISwitch* sender);
    void chooseDeadlineAction();
    void descriptionAction();
    void permissionAction();
    void tapAction();
    // Album pictures or local picture files, each a new picture option.
    void insertImageOption(const std::vector<QVChooseImage::PickedItem>& items);
    void updateUIAfterOptionChanged();

    // The text fields and the three rows that open a chooser instead of a keyboard.
    bool textFieldShouldBeginEditing(UITextField* textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    void textFieldDidChange(UITextField* textField);
    bool textFieldShouldReturn(UITextField* textField) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    // The image browser of the picture options.
    UIViewController* getImageBrowerContainViewController() override;
    std::size_t numberOfPhotosInPhotoBrowser(PBPhotoBrowser* photoBrowser) override;
    std::shared_ptr<PBPhoto> photoBrowserPhotoAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    bool photoBrowserIsPhotoSelectedAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    void photoBrowserPhotoAtIndexSelectedChanged(PBPhotoBrowser* photoBrowser, std::size_t index,
                                                 bool selected) override;
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) override;

    const OptionList& textOptionArray() const { return textOptionArray_; }
    const OptionList& imageOptionArray() const { return imageOptionArray_; }
    bool isImageMode() const;
    UIScrollView* scrollView() const { return scrollView_.get(); }
    UITextField* voteTitleField() const { return voteTitleField_.get(); }
    UISwitch* votePicSwitch() const { return votePicSwitch_.get(); }
    QVBaseView* voteOptionView() const { return voteOptionView_.get(); }
    QVBtn* addOptionBtn() const { return addOptionBtn_.get(); }
    const std::vector<OptionField>& optionFields() const { return optionFields_; }
    const std::vector<std::shared_ptr<PictureVoteItemView>>& pictureItems() const { return pictureItems_; }
    UITextField* voteDescriptionField() const { return description_.field.get(); }
    UITextField* voteDeadlineField() const { return deadline_.field.get(); }
    UITextField* votePermissionField() const { return permission_.field.get(); }
    UISwitch* voteJoinedVisableSwitch() const { return voteJoinedVisableSwitch_.get(); }
    QVMultiImageChooser* imageChooser() const { return imageChooser_.get(); }

protected:
    void initPublishAtom() override;
    void adoptDraft() override;
    void setupNav() override;
    void setupUI() override;
    void updateDraft() override;
    bool checkNeedShowSaveDraftAlertDialog() override;
    void willLeave() override;

private:
    struct FieldRow {
        std::shared_ptr<QVBaseView> view;
        std::shared_ptr<UITextField> field;
    };

    void insertTextVoteOption();
    std::shared_ptr<QVVoteOption> newOption(std::size_t count) const;
    void setupVoteOptionsView(double top);
    void addTextOptionRow(const std::shared_ptr<QVVoteOption>& option, CGRect frame);
    void addPictureOptionRow(const std::shared_ptr<QVVoteOption>& option, CGRect frame);
    FieldRow makeFieldRow(const char* labelKey);
    std::shared_ptr<UITextField> makeField(CGRect frame, UIView* parent);
    std::pair<std::shared_ptr<QVBaseView>, std::shared_ptr<UISwitch>> makeSwitchRow(const char* labelKey);
    void layoutRowsBelowOptions();
    void showDeadline();
    void showPermission();
    // The title and the present mode's options written into the vote.
    void captureForm(bool trimLineBreaks);
    bool validateOptions();
    void sendPublishVoteCommandToServer();

    OptionList textOptionArray_;
    OptionList imageOptionArray_;
    std::shared_ptr<QVVoteOption> imagePickerOption_;
    std::vector<std::shared_ptr<PBPhoto>> optionPhotos_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<QVBaseView> voteTitleView_;
    std::shared_ptr<UITextField> voteTitleField_;
    std::shared_ptr<QVBaseView> votePicSwitchView_;
    std::shared_ptr<UISwitch> votePicSwitch_;
    std::shared_ptr<QVBaseView> voteOptionView_;
    std::shared_ptr<QVBtn> addOptionBtn_;
    std::vector<OptionField> optionFields_;
    std::vector<std::shared_ptr<PictureVoteItemView>> pictureItems_;
    FieldRow description_;
    FieldRow deadline_;
    FieldRow permission_;
    std::shared_ptr<QVBaseView> voteJoinedVisableView_;
    std::shared_ptr<UISwitch> voteJoinedVisableSwitch_;
    std::shared_ptr<QVMultiImageChooser> imageChooser_;
    std::shared_ptr<ActionSheetBridge> datePicker_;
};

}  // namespace quelto
