#pragma once
// A row of the draft box: the draft's kind and text, its date, and for a blog its first
// picture and voice clip, in a 100 pt block centred vertically. The row is rebuilt whole on
// every setDraft. A blog's cached picture is read off the main thread; a picture that comes
// back after the row was given another draft is dropped. Main thread only.

#include <memory>
#include <string>

#include "ui/UITableViewCell.h"

namespace quelto {

class QVBaseView;
class QVImageView;
class QVPublishAtom;
class UILabel;

class PublishDraftCell : public UITableViewCell {
public:
    static constexpr double kRowHeight = 100;
    static constexpr double kLineHeight = 22;
    static constexpr double kPictureSide = 88;
    static constexpr double kDeleteButtonWidth = 60;

    explicit PublishDraftCell(std::string reuseIdentifier = "default");

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    void setDraft(std::shared_ptr<QVPublishAtom> draft);

    // The height of the text lines: 44 with a text, else 22; 22 more for a voice clip and the date.
    static double getContentHeight(const QVPublishAtom& draft);

    QVBaseView* draftContainView() const { return draftContainView_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* contentLable() const { return contentLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    QVImageView* imageView() const { return imageView_.get(); }
    UILabel* audioTimeLable() const { return audioTimeLable_.get(); }

    // The swipe's button: 60 pt, the app's orange, the bin icon without a title.
    void showDeleteConfirmation(const std::string& title, UIControl::Action confirm) override;

private:
    void updateUI();
    void layoutActivityOrVote(const char* kindKey);
    void layoutBlog();
    double addPicture();
    double addVoiceChip(double top, double left);
    void addTimeLine(double top, double left, double width);
    void loadCachedPicture(const std::string& path);

    double tableViewWidth_ = 0;
    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVBaseView> draftContainView_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> contentLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<QVImageView> imageView_;
    std::shared_ptr<UILabel> audioTimeLable_;
};

}  // namespace quelto
