#pragma once
// What the home tab's area cards share: the two handles the home screen sets (the more button,
// and the post the user picked), the header title and the more button at the card's top right.
// Cards are built at the page's width; main thread only.

#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "ui/UILabel.h"

namespace quelto {

class QVPublishAtom;

class HomeAreaCard : public QVBaseView {
public:
    using MoreHandle = std::function<void()>;
    using DetailHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    // Where the card's content starts, under its header.
    static constexpr double kHeaderHeight = 40;

    explicit HomeAreaCard(CGRect frame);

    const MoreHandle& moreHandle() const { return moreHandle_; }
    void setMoreHandle(MoreHandle handle) { moreHandle_ = std::move(handle); }
    const DetailHandle& showActivityDetailHandle() const { return showActivityDetailHandle_; }
    void setShowActivityDetailHandle(DetailHandle handle) { showActivityDetailHandle_ = std::move(handle); }

    // The handles, when set.
    void moreAction();
    void showActivityDetail(const std::shared_ptr<QVPublishAtom>& atom);

    QVBtn* moreButton() const { return moreButton_.get(); }

    // A text button with the "home_more" picture right of its title, in the cards' greys.
    static std::shared_ptr<QVBtn> insertMoreStyleButton(CGRect frame, const std::string& title, UIView* view);

protected:
    // The title at the top left in system 15, title grey.
    std::shared_ptr<UILabel> insertHeaderTitle(const std::string& title);
    // The more button at the top right, calling moreAction.
    void insertMoreButton();

private:
    MoreHandle moreHandle_;
    DetailHandle showActivityDetailHandle_;
    std::shared_ptr<QVBtn> moreButton_;
};

}  // namespace quelto
