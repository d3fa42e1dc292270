#pragma once
// The long description of the post the caller edits (a vote's): a text of at most 2,500
// UTF-16 units and up to nine pictures, each a 16:9 crop. Pictures go into the post at once;
// the text, trimmed, goes into it when the user leaves, which is the only way to save. Main
// thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class PickerImageView;
class QVChooseImage;
class QVPublishAtom;
class UILabel;
class UITextView;

class PostDescriptionViewController : public QVViewController, public UITextViewDelegate {
public:
    static constexpr std::size_t kMaxLength = 2500;
    static constexpr double kInputBoxHeight = 186;

    void setNav_title(std::string title) { navTitle_ = std::move(title); }
    void setDesc_lable_title(std::string title) { descLableTitle_ = std::move(title); }
    // Shared with the caller, not copied.
    void setAtomForPublish(std::shared_ptr<QVPublishAtom> atom) { atomForPublish_ = std::move(atom); }
    const std::string& nav_title() const { return navTitle_; }
    const std::string& desc_lable_title() const { return descLableTitle_; }
    const std::shared_ptr<QVPublishAtom>& atomForPublish() const { return atomForPublish_; }

    void viewDidLoad() override;
    // Leaving writes the text into the post.
    void cancelAction() override;
    void tapAction();
    void addImageAction();

    UIViewController* getImageBrowerContainViewController() override { return this; }
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) override;
    void textViewDidChange(UITextView* textView) override;

    UITextView* inputTextView() const { return inputTextView_.get(); }
    UILabel* numLable() const { return numLable_.get(); }
    PickerImageView* pickView() const { return pickView_.get(); }

private:
    void setupNav();
    void setupInputView();
    void setupImageView();
    void updateCounter();

    std::string navTitle_;
    std::string descLableTitle_;
    std::shared_ptr<QVPublishAtom> atomForPublish_;
    std::shared_ptr<UIView> inputView_;
    std::shared_ptr<UITextView> inputTextView_;
    std::shared_ptr<UILabel> numLable_;
    std::shared_ptr<PickerImageView> pickView_;
    std::shared_ptr<QVChooseImage> chooseImage_;
};

}  // namespace quelto
