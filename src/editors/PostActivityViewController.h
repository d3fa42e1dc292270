#pragma once
// The editor of a new activity: its name (18 units), a description of at most 2,500 UTF-16
// units with up to nine cropped pictures, start and end, an address from the address chooser,
// and in a box that opens and closes the enrolment deadline, the contact phone, the people
// limit, who may see it and three switches (invitations, recommendation, approval). Saving
// checks the form in a fixed order, stops at the first fault with a shake or a toast, and
// hands the activity to the send queue; leaving offers to keep it as a draft.
//
// The three times are kept as dates with their seconds cleared and compared as times. The
// post's pictures change only here, on the main thread, and every change lays the form out
// again. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "editors/QVPostEditorViewController.h"
#include "foundation/Clock.h"
#include "ui/UITextFieldDelegate.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class ActionSheetBridge;
class PickerImageGridView;
class QVBaseView;
class QVChooseImage;
class QVImageView;
class UILabel;
class UIScrollView;
class UISwitch;
class UITextField;
class UITextView;

class PostActivityViewController : public QVPostEditorViewController,
                                   public UITextFieldDelegate,
                                   public UITextViewDelegate {
public:
    static constexpr std::size_t kMaxNameLength = 18;
    static constexpr std::size_t kMaxDescriptionLength = 2500;
    static constexpr std::size_t kMaxPictures = 9;
    static constexpr double kRowHeight = 56;
    static constexpr double kBoxGap = 15;
    // A placeholder address: the service wants one, the app has none to give.
    static constexpr const char* kPlaceholderEmail = "noreply@quelto.example";

    // A row that shows a value and opens its chooser when touched.
    struct ValueRow {
        std::shared_ptr<QVBaseView> view;
        std::shared_ptr<UILabel> value;
    };
    // A row with a switch.
    struct SwitchRow {
        std::shared_ptr<QVBaseView> view;
        std::shared_ptr<UISwitch> control;
    };

    PostActivityViewController();
    ~PostActivityViewController() override;

    void viewDidLoad() override;
    void saveAction() override;

    // The rows' actions.
    void chooseBeginDate();
    void chooseEndDate();
    void chooseEnrollEndDate();
    void chooseAddress();
    void chooseMemberCount();
    void chooseCallNumber();
    void permissionAction();
    void addImageAction();
    void toggleAdvance();
    void tapAction();
    void dismissGuide();
    // The pictures changed: the grid and everything under it follow.
    void refreshPictures();

    // What a chooser hands back.
    void setAddress(const std::string& text, bool hasCoordinate, double latitude, double longitude);
    void setMemberCount(std::int32_t count);
    void setCallNumber(const std::string& number);

    UIViewController* getImageBrowerContainViewController() override { return this; }
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) override;

    bool textFieldShouldReturn(UITextField* textField) override;
    void textViewDidChange(UITextView* textView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    UIScrollView* scrollView() const { return scrollView_.get(); }
    UITextField* activityNameField() const { return activityNameField_.get(); }
    UITextView* descriptionTextView() const { return descriptionTextView_.get(); }
    UILabel* countLable() const { return countLable_.get(); }
    PickerImageGridView* imageGridView() const { return imageGridView_.get(); }
    QVImageView* addImageIcon() const { return addImageIcon_.get(); }
    const ValueRow& beginRow() const { return beginRow_; }
    const ValueRow& endRow() const { return endRow_; }
    const ValueRow& addressRow() const { return addressRow_; }
    const ValueRow& enrollRow() const { return enrollRow_; }
    const ValueRow& callRow() const { return callRow_; }
    const ValueRow& memberRow() const { return memberRow_; }
    const ValueRow& permissionRow() const { return permissionRow_; }
    const SwitchRow& inviteRow() const { return inviteRow_; }
    const SwitchRow& recommendRow() const { return recommendRow_; }
    const SwitchRow& approveRow() const { return approveRow_; }
    QVBaseView* advanceRow() const { return advanceRow_.get(); }
    QVImageView* advanceArrow() const { return advanceArrow_.get(); }
    bool expandAdvance() const { return expandAdvance_; }
    UIView* guideView() const { return guideView_.get(); }
    Date beginDate() const { return beginDate_; }
    Date endDate() const { return endDate_; }
    Date enrollEndDate() const { return enrollEndDate_; }
    const std::string& addressText() const { return addressText_; }

protected:
    void initPublishAtom() override;
    void adoptDraft() override;
    void setupNav() override;
    void setupUI() override;
    void updateDraft() override;
    bool checkNeedShowSaveDraftAlertDialog() override;
    void willLeave() override;

private:
    void setupNameBox(double width);
    void setupDescriptionBox(double width);
    void setupPicturesBox(double width);
    void setupTimesBox(double width);
    void setupAdvanceRows(double width);
    ValueRow makeValueRow(UIView* parent, CGRect frame, const char* icon, const char* labelKey,
                          void (PostActivityViewController::*action)());
    SwitchRow makeSwitchRow(CGRect frame, const char* labelKey, bool on);
    void layoutBoxes();
    void layoutAdvance(bool animated);
    void setupGuideView();
    void updateCounter();
    // The picker says what it chooses by the row's title (`nameKey`).
    void chooseDate(Date& date, UILabel& value, const char* nameKey);
    void showDates();
    void showMemberCount();
    void showPermission();
    // The address, or its placeholder in light grey while there is none.
    void showAddress();
    // Writes the form into the post, as saving does before its checks.
    void captureForm(const std::string& title, const std::string& text);
    // The first check that fails, shown; none when the activity may be sent.
    bool validate();
    void sendPublishActivityCommandToServer();

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<QVBaseView> nameBox_;
    std::shared_ptr<UITextField> activityNameField_;
    std::shared_ptr<QVBaseView> descriptionBox_;
    std::shared_ptr<UITextView> descriptionTextView_;
    std::shared_ptr<QVBaseView> picturesBox_;
    std::shared_ptr<PickerImageGridView> imageGridView_;
    std::shared_ptr<QVBaseView> footerBox_;
    std::shared_ptr<QVImageView> addImageIcon_;
    std::shared_ptr<UILabel> countLable_;
    std::shared_ptr<QVBaseView> timesBox_;
    ValueRow beginRow_;
    ValueRow endRow_;
    ValueRow addressRow_;
    std::shared_ptr<QVBaseView> advanceRow_;
    std::shared_ptr<QVImageView> advanceArrow_;
    ValueRow enrollRow_;
    ValueRow callRow_;
    ValueRow memberRow_;
    ValueRow permissionRow_;
    SwitchRow inviteRow_;
    SwitchRow recommendRow_;
    SwitchRow approveRow_;
    std::shared_ptr<UIView> guideView_;
    std::shared_ptr<QVChooseImage> chooseImageHandle_;
    std::shared_ptr<ActionSheetBridge> datePicker_;
    std::string addressText_;
    bool expandAdvance_ = false;
    Date beginDate_{};
    Date endDate_{};
    Date enrollEndDate_{};
};

}  // namespace quelto
