#pragma once
// The editor of a blog (a show), a post inside an activity and an activity notice: a text of at
// most 1,000 UTF-16 units (an edit past it is refused; a composition past it is cut, never
// inside a character, once it is committed), at most nine album or camera pictures in the
// editable grid, one voice clip recorded by holding the button at the bottom (at most 360 s;
// under 1 s refused by the recorder), and the visibility row of a main-flow post or the
// members-only switch of a post inside an activity. Saving hands the post to the send queue
// unless it has neither text nor media; leaving asks whether to keep what was written as a
// draft.
//
// The post's media change only here, on the main thread: every change refreshes the grid and
// the voice row (the image browser's selection too, when it closes). Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editors/QVChooseImage.h"
#include "editors/QVPostEditorViewController.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class MGLine;
class PickerImageView;
class ProgressHUD;
class QVAudioCard;
class QVAudioHUD;
class QVBtn;
class QVMultiImageChooser;
class QVRecordHold;
class UILabel;
class UIScrollView;
class UISwitch;
class UITextView;

class PostBlogViewController : public QVPostEditorViewController, public UITextViewDelegate {
public:
    static constexpr std::size_t kMaxTextLength = 1000;
    static constexpr std::size_t kMaxPictures = 9;
    static constexpr std::int32_t kRecordLimitSeconds = 360;
    static constexpr double kRecordButtonHeight = 100;
    static constexpr double kRowHeight = 50;

    PostBlogViewController();
    ~PostBlogViewController() override;

    void viewDidLoad() override;

    void saveAction() override;
    void tapAction();
    void addImageAction();
    // Album pictures or local picture files, after the pictures already there.
    void insertImageToPublishAtom(const std::vector<QVChooseImage::PickedItem>& items);
    void permissionAction();
    void visableStateChanged(UISwitch* sender);
    // Stacks the rows again, over 0.3 s when animated.
    void updateUI(bool animated);

    // The voice clip.
    void recordButtonTouchDown();
    void recordDragOutside();
    void recordDragInside();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();
    void insertAudioMediaFile(const std::string& path);
    void removeAudioMediaFile();

    // The image browser opens from the window's root screen; when it closes, the grid shows
    // what is still selected.
    UIViewController* getImageBrowerContainViewController() override;
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) override;

    // The text input.
    bool textViewShouldBeginEditing(UITextView* textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    UIScrollView* scrollView() const { return scrollView_.get(); }
    UITextView* inputTextView() const { return inputTextView_.get(); }
    UILabel* numLable() const { return numLable_.get(); }
    PickerImageView* pickView() const { return pickView_.get(); }
    QVBtn* recordBtn() const { return recordBtn_.get(); }
    MGLine* audioBox() const { return audioBox_.get(); }
    QVAudioCard* audioCard() const { return audioCard_.get(); }
    QVBtn* removeAudioBtn() const { return removeAudioBtn_.get(); }
    MGLine* permissionBox() const { return permissionBox_.get(); }
    MGLine* joinedVisableBox() const { return joinedVisableBox_.get(); }
    UISwitch* joinedVisableSwitch() const { return joinedVisableSwitch_.get(); }
    QVMultiImageChooser* imageChooser() const { return imageChooser_.get(); }
    // The recording overlay and the keep flag of the hold under way.
    ProgressHUD* recordProgressHUD() const;
    QVAudioHUD* audioHUDView() const;
    bool needSendFile() const;

protected:
    void initPublishAtom() override;
    void adoptDraft() override;
    void setupNav() override;
    void setupUI() override;
    void updateDraft() override;
    bool checkNeedShowSaveDraftAlertDialog() override;
    void willLeave() override;

private:
    void setupTextBox();
    void setupPickView();
    void setupRecordButton();
    void setupAudioBox();
    void setupAudioCard();
    void setupPermissionBox();
    void setupJoinedVisableBox();
    std::shared_ptr<MGLine> makeRow(CGRect frame, double borderHeight);
    void refreshPictures();
    void updateCounter();
    void setRecordLook(const char* titleKey, const char* imageName);
    void finishRecordTouch();
    // The row under the voice row: the visibility or the members-only row, if any.
    MGLine* extraRow() const;

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<QVBtn> recordBtn_;
    std::shared_ptr<UIView> inputBGView_;
    std::shared_ptr<UITextView> inputTextView_;
    std::shared_ptr<UILabel> numLable_;
    std::shared_ptr<PickerImageView> pickView_;
    std::shared_ptr<MGLine> audioBox_;
    std::shared_ptr<QVAudioCard> audioCard_;
    std::shared_ptr<QVBtn> removeAudioBtn_;
    std::shared_ptr<MGLine> permissionBox_;
    std::shared_ptr<MGLine> joinedVisableBox_;
    std::shared_ptr<UISwitch> joinedVisableSwitch_;
    std::shared_ptr<QVMultiImageChooser> imageChooser_;
    std::shared_ptr<QVRecordHold> recordHold_;
};

}  // namespace quelto
