#pragma once
// The summary of one post inside a row of the new-likes and new-comments lists: the author's
// name with a mark of the post's kind, then for an activity its title and start time, for any
// other post its first picture, its text or vote title, or the length of its voice clip.
//
// A view shows one post: it lays itself out once when given it, and a row showing another
// notice makes a new view. Without a post it stays empty on its grey background. Texts from
// the server are cut to a bound before they are measured. Nothing in it takes a tap. Main
// thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVImageView;
class QVPublishAtom;
class UILabel;

class SimpleMsgView : public QVBaseView {
public:
    // The most UTF-16 units of a server text a summary or a notice row measures and shows;
    // far more than a row's lines hold.
    static constexpr std::size_t kMaxShownUnits = 200;
    // The colours of names, of plain text and of the small grey texts, which the notice rows
    // share.
    static constexpr UIColor kNameColor = UIColor::fromRGB(78, 131, 168);
    static constexpr UIColor kTextColor = UIColor::fromRGB(50, 50, 50);
    static constexpr UIColor kGreyColor = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);

    explicit SimpleMsgView(CGRect frame = CGRectZero);

    const std::shared_ptr<QVPublishAtom>& publishAtom() const { return publishAtom_; }
    // Keeps the post and lays the view out.
    void setPublishAtom(std::shared_ptr<QVPublishAtom> atom);

    // A text from the server as the rows show it: whole grapheme clusters within
    // kMaxShownUnits; none reads as empty.
    static std::string shownText(const std::optional<std::string>& text);

    // What the layout made; null where the post's kind has none.
    UILabel* nameLable() const { return nameLable_.get(); }
    UILabel* markLable() const { return markLable_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* startTimeLable() const { return startTimeLable_.get(); }
    QVImageView* thumbnailView() const { return thumbnailView_.get(); }
    UILabel* textLable() const { return textLable_.get(); }
    UILabel* voteTitleLable() const { return voteTitleLable_.get(); }
    UIView* audioView() const { return audioView_.get(); }
    UILabel* audioLable() const { return audioLable_.get(); }

private:
    void updateUI();
    void setupActivity(double line);
    void setupPost(double line);
    void setupUserLable(CGRect frame);
    std::shared_ptr<UILabel> setupIconLine(CGRect frame, const char* icon, const std::string& text);
    std::shared_ptr<UILabel> setupTextBlock(CGRect frame, const std::string& text);
    void setupBlogAudioView(CGRect frame);
    // The localised mark of the post's kind, none for text and pictures alone.
    std::optional<std::string> kindMark() const;

    std::shared_ptr<QVPublishAtom> publishAtom_;
    std::shared_ptr<UILabel> nameLable_;
    std::shared_ptr<UILabel> markLable_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> startTimeLable_;
    std::shared_ptr<QVImageView> thumbnailView_;
    std::shared_ptr<UILabel> textLable_;
    std::shared_ptr<UILabel> voteTitleLable_;
    std::shared_ptr<UIView> audioView_;
    std::shared_ptr<UILabel> audioLable_;
};

}  // namespace quelto
