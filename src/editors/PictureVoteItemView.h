#pragma once
// One picture option of a vote being written: the delete button, the picture (a tap on it
// runs the choose handle) and the caption of at most 20 characters, counted trimmed; a line
// break closes the keyboard instead of being typed. The caption is written into the option's
// picture on every change. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class QVBtn;
class QVImageView;
class QVVoteOption;
class UITextView;

class PictureVoteItemView : public QVBaseView, public UITextViewDelegate {
public:
    static constexpr std::size_t kMaxCaptionLength = 20;
    static constexpr double kDeleteSide = 42;
    using OptionHandle = std::function<void(const std::shared_ptr<QVVoteOption>& option)>;

    PictureVoteItemView(CGRect frame, std::shared_ptr<QVVoteOption> option);

    void setChooseHandle(OptionHandle handle) { chooseHandle_ = std::move(handle); }
    void setDeleteHandle(OptionHandle handle) { deleteHandle_ = std::move(handle); }

    // The option's place in the vote, from 1, which names its caption for the screen reader.
    void setNumber(std::size_t number);
    void updateImage();
    void updateUI();
    const std::shared_ptr<QVVoteOption>& getVoteOption() const { return option_; }
    void showImageAction();
    void deleteAction();

    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;

    QVImageView* imageView() const { return imageView_.get(); }
    UITextView* imageDescTextView() const { return imageDescTextView_.get(); }
    QVBtn* deleteButton() const { return deleteButton_.get(); }

private:
    void setupUI();

    std::shared_ptr<QVVoteOption> option_;
    std::shared_ptr<QVBtn> deleteButton_;
    std::shared_ptr<QVImageView> imageView_;
    std::shared_ptr<UITextView> imageDescTextView_;
    OptionHandle chooseHandle_;
    OptionHandle deleteHandle_;
};

}  // namespace quelto
