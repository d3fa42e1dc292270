#pragma once
// The summary of one activity: a 16:9 picture with the number who joined laid over its foot,
// and under it the title, the start time and the address. It follows the activity's joined
// count, which may change on any thread, and redraws on the main queue while it still shows
// that activity. Built once for the frame it is made with. Main thread only.

#include <cstdint>
#include <memory>

#include "feed/QVActivityTileView.h"
#include "foundation/KVOController.h"
#include "ui/UILabel.h"

namespace quelto {

class GuessLikeActivityAtomView : public QVActivityTileView {
public:
    explicit GuessLikeActivityAtomView(CGRect frame);
    ~GuessLikeActivityAtomView() override;

    // The summary's height when placed w - 20 wide in a container w wide.
    static double computeAvitivtyAtomHeight(double containerWidth);

    // Shows the activity and follows its joined count.
    void setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) override;

    UIView* joinCountLableBGView() const { return joinCountLableBGView_.get(); }
    UILabel* countLable() const { return countLable_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* dateLable() const { return dateLable_.get(); }
    UILabel* addressLable() const { return addressLable_.get(); }

private:
    void setupUI();
    void updateAtomView();
    void observeJoinedCount();

    std::shared_ptr<QVBaseView> joinCountLableBGView_;
    std::shared_ptr<UILabel> countLable_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> dateLable_;
    std::shared_ptr<UILabel> addressLable_;
    std::unique_ptr<KVOController> kvoController_;
    // Moves on with every new observation, so a redraw posted for an earlier one is dropped.
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
