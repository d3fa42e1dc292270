#pragma once
// The card of a vote post: title, description, the post's pictures, then the options, text
// options one per row or picture options as tiles two to a row. While the vote is open (not
// voted, deadline ahead) the user ticks one option at most and votes with the button; once
// closed every option shows its count and a bar scaled to the most-voted option.
//
// The height is a class operation of the post and the width. `update` lays the content view
// out for a post, on the views it has: the options' rows of the same kind are kept (made when
// missing, dropped when beyond the options); a content view that shows a vote on its way is
// left to that vote and a new one made. The ticks live on the post's options, so a card laid
// out again shows them. The card observes the ticks of an open vote (the image browser ticks
// too) until the next update or cleanKVO. The vote request changes the post only after a
// success answer. Main thread only, except the class operations.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseCard.h"
#include "ui/CGGeometry.h"
#include "ui/UIColor.h"

namespace quelto {

class AttributedLabel;
class QVBtn;
class QVImageCard;
class QVImageOptionView;
class QVVoteOption;
class TextLayoutMemo;
class UIButton;
class UIImageView;
class UILabel;

class QVVoteCard : public QVBaseCard {
public:
    // An option's control (tick button or tile) carries its option's id plus this tag, when
    // that fits a tag.
    static constexpr std::int64_t kOptionTagBase = 4000;
    // The open vote's button block: 6 above the button, 30 of button, 18 below.
    static constexpr double kVoteBlockHeight = 54;
    // The vote button.
    static constexpr double kVoteButtonWidth = 180;
    static constexpr double kVoteButtonHeight = 30;
    static constexpr UIColor kVoteButtonColor = UIColor::fromRGB(111, 176, 228);
    // An open text option's name leaves room for the bullet on the left and the tick on the right.
    static constexpr double kOpenOptionNameInset = 88;

    explicit QVVoteCard(CGRect frame = CGRectZero);
    ~QVVoteCard() override;

    // Open: not voted, and the deadline orders after now's UTC text (no deadline: closed).
    static bool isVoteOpen(const QVPublishAtom& post);

    // Sizes for a card `maxWidth` wide; nothing in a vote is cut to lines, so the line limit
    // is not used.
    static double getCardHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getTitleHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getDescriptionHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static CGSize getImageDescriptionHeight(const QVPublishAtom& post, double maxWidth,
                                            bool lineLimit);
    static CGSize getVoteOptionsHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    // One option's name within `maxSize.width`, with its row padding; `kept` is its vote's
    // layouts (QVPublishAtom::textLayouts).
    static CGSize getOptionHeight(const QVVoteOption& option, CGSize maxSize, bool lineLimit,
                                  TextLayoutMemo& kept);
    // The names' heights of the post's text options, each within `nameWidth`, in their order.
    static std::vector<double> optionNameHeights(const QVPublishAtom& post, double nameWidth);
    // The height of the text options' rows and what stands below them, from their names'.
    static double textOptionsHeight(const std::vector<double>& nameHeights, bool open);
    static std::size_t imageVoteOptionRow(std::size_t optionCount);
    // A picture tile's height in a card `width` wide.
    static double imageOptionHeight(double width);
    // Where the option stands in the post's list: it picks the colour of its bar.
    static std::size_t optionIndex(const QVPublishAtom& post, const QVVoteOption& option);
    // The option's bar as a part of the full bar: its votes against the most any option has.
    static double resultRatio(const QVPublishAtom& post, const QVVoteOption& option);

    void update(const std::shared_ptr<QVPublishAtom>& post) override;
    // Takes the height getCardHeight gives the vote the last update laid out, from the rows it
    // measured then, so the feed cell does not measure them twice.
    void fitHeightToRows();
    std::string getCopyLableString() const override;

    // A text option's tick button was tapped.
    void checkAction(const std::shared_ptr<QVVoteOption>& option);
    // A tile's option was toggled.
    void imageCheckAction(const std::shared_ptr<QVVoteOption>& option);
    void voteAction();

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    UIView* spLineView() const { return spLineView_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    AttributedLabel* descriptionLable() const { return descriptionLable_.get(); }
    // None while the vote is closed.
    QVBtn* voteBtn() const { return voteBtn_.get(); }
    // The tick button or tile of an option on show; none when it has none.
    UIView* optionControl(const QVVoteOption& option) const;

    // The post's options; none when it has no list.
    static const std::vector<std::shared_ptr<QVVoteOption>>& voteOptions(const QVPublishAtom& post);

private:
    // The kinds of option rows, each its own views.
    enum class OptionRowKind { OpenText, TextResult, PictureTile };
    using RowViews = std::vector<std::shared_ptr<UIView>>;
    struct OptionRow {
        OptionRowKind kind;
        RowViews views;
        // Those of its views that sit on the content view, while the row is set aside.
        RowViews setAside;
    };

    void setupUI();
    // A new, empty content view in place of the last, and none of its views.
    void makeContentView();
    // The separator at `line`, the title's and the description's icon and label.
    void makeFixedViews(CGRect line);
    // Row `row`'s views on show: kept when of `kind`, else made by `make` after the rows before it.
    RowViews& optionRow(std::size_t row, OptionRowKind kind, const std::function<RowViews()>& make);
    void dropOptionRows(std::size_t from);
    // Takes the rows from `from` on off the card but keeps them made: votes of more and fewer
    // options alternate in a feed, and rows made again for each would be wasted work.
    void setAsideOptionRows(std::size_t from);
    double setupTitleView(double y);
    double setupDescriptionView(double y);
    double setupImageDescriptionView(double y);
    // `openNameHeights`: the names' heights an open text vote was measured with, else empty.
    double setupOptionsForVote(double y, bool open, const std::vector<double>& openNameHeights);
    double setupTextOptions(double y, const std::vector<double>& nameHeights);
    double setupTextResults(double y);
    double setupImageOptionsForVote(double y, bool open);
    double setupVoteButton(double y);
    void setupKVOForOptions();

    void keepControl(const std::shared_ptr<QVVoteOption>& option,
                     const std::shared_ptr<UIView>& control);
    void refreshTick(const QVVoteOption& option);
    // The option at `index` of the vote shown now.
    void refreshTickAt(std::size_t index);
    void updateCheckState(UIButton& button, const QVVoteOption& option);
    // Unticks every ticked option but `kept`, and shows it.
    void untickOthers(const QVVoteOption& kept);
    std::vector<std::int64_t> tickedOptionIDs() const;

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVBaseView> contentView_;
    std::shared_ptr<UIView> spLineView_;
    std::shared_ptr<UIImageView> titleImageView_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UIImageView> descriptionImageView_;
    std::shared_ptr<AttributedLabel> descriptionLable_;
    std::shared_ptr<QVImageCard> imageCard_;
    std::vector<OptionRow> optionRows_;
    std::shared_ptr<QVBtn> voteBtn_;
    // Each option on show with its control; holding the option keeps its address from being
    // taken by another while the entry lasts.
    struct OptionControl {
        std::shared_ptr<QVVoteOption> option;
        std::weak_ptr<UIView> control;
    };
    std::map<const QVVoteOption*, OptionControl> optionControls_;
    double cardHeight_ = 0;
};

}  // namespace quelto
