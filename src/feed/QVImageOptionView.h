#pragma once
// One picture option of a vote card: the picture in a tile with grid lines, and a translucent
// strip along the picture's bottom. While the vote is open the strip shows the caption and
// the tick, and a tap on it toggles the tick; once closed it shows the caption, the result bar
// and the count. A tap on the picture above the strip opens the image browser over the vote's
// option pictures. A tile can be set up again for another option: it keeps its lines and
// picture view and makes its strip anew. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVBtn;
class QVImageView;
class QVPublishAtom;
class QVVoteOption;

class QVImageOptionView : public QVBaseView {
public:
    using SelectChange = std::function<void(const std::shared_ptr<QVVoteOption>&)>;

    explicit QVImageOptionView(CGRect frame = CGRectZero);
    ~QVImageOptionView() override;

    // Set by the card before each setupUI.
    std::shared_ptr<QVPublishAtom> atom;
    std::shared_ptr<QVVoteOption> option;
    bool alignLeft = false;  // the left column: the picture touches the tile's left edge
    bool drawBottomLine = false;
    // After the user toggled the tick.
    SelectChange selectChange;

    void setupUI();
    // Shows the option's picture: the album's, else the local file's, else the server's.
    void updateImage();
    // Shows the option's tick.
    void updateCheck();
    // The strip was tapped.
    void markResponse();
    // The picture was tapped.
    void optionTapAction();

    QVImageView* imageView() const { return imageView_.get(); }
    // The strip along the picture's bottom.
    QVBaseView* markView() const { return markView_.get(); }
    // While the vote is open.
    QVBtn* checkBtn() const { return checkBtn_.get(); }
    // While the vote is closed.
    UIView* barView() const { return barView_.get(); }
    UIView* barFillView() const { return barFillView_.get(); }
    UILabel* countLable() const { return countLable_.get(); }

private:
    void makeLinesAndPicture();
    // The grid lines at the tile's edges: top and right, and the bottom one when drawn.
    void placeLines();
    void dropStrip();
    void setupOpenStrip(CGSize picture, const std::string& caption);
    void setupResultStrip(CGSize picture, const std::string& caption);
    std::shared_ptr<QVBaseView> insertStrip(CGRect frame);
    void loadLocalPicture(const std::string& path);

    std::shared_ptr<QVBaseView> topLine_;
    std::shared_ptr<QVBaseView> rightLine_;
    std::shared_ptr<QVBaseView> bottomLine_;
    std::shared_ptr<QVImageView> imageView_;
    std::shared_ptr<QVBaseView> markView_;
    std::shared_ptr<QVBtn> checkBtn_;
    std::shared_ptr<UIView> barView_;
    std::shared_ptr<UIView> barFillView_;
    std::shared_ptr<UILabel> countLable_;
    // Counts the local loads, so only the latest one shows.
    std::uint64_t localLoads_ = 0;
};

}  // namespace quelto
